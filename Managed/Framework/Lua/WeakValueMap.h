#pragma once
// A map whose values are managed objects held weakly (through weak GC handles): a lookup gives the live
// object, or null once the collector has reclaimed it. Keys are plain values. Used on one thread.
#include <unordered_map>
#include "Platform/Korlex/GCHandle.h"

namespace VelmoLua
{
template <class Key> class WeakValueMap
{
  public:
    WeakValueMap() = default;
    WeakValueMap(const WeakValueMap&) = delete;
    WeakValueMap& operator=(const WeakValueMap&) = delete;
    ~WeakValueMap() { Clear(); }

    void Add(const Key& key, Korlex::Object* value)
    {
        Remove(key);
        if (value != nullptr)
            m_Handles.emplace(key, Korlex::NewGCHandle(value, Korlex::GCHandleKind::kWeak));
    }
    Korlex::Object* Get(const Key& key) const
    {
        auto found = m_Handles.find(key);
        return found != m_Handles.end() ? Korlex::GetGCHandleTarget(found->second) : nullptr;
    }
    void Remove(const Key& key)
    {
        auto found = m_Handles.find(key);
        if (found == m_Handles.end())
            return;
        Korlex::FreeGCHandle(found->second);
        m_Handles.erase(found);
    }
    // Entries whose value is still alive.
    int LiveCount() const
    {
        int count = 0;
        for (const auto& entry : m_Handles)
            count += Korlex::GetGCHandleTarget(entry.second) != nullptr ? 1 : 0;
        return count;
    }
    void Clear()
    {
        for (const auto& entry : m_Handles)
            Korlex::FreeGCHandle(entry.second);
        m_Handles.clear();
    }

  private:
    std::unordered_map<Key, Korlex::GCHandle> m_Handles;
};
} // namespace VelmoLua
