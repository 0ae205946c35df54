#pragma once
// A typed reference to an engine object by instance id. Following it resolves the id through
// ObjectIDMap, loading a persistent object on demand, and yields null for id 0, for an object that is
// gone or cannot be loaded, and for an object of another class.
//
// Serialized, a reference is "m_FileID" (int) and "m_PathID" (SInt64): the persistent identifier when
// the transfer reads or writes a file, otherwise the instance id in the file id and 0.
#include "Runtime/BaseClasses/Object.h"

template <class T> class PPtr
{
  public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
    }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object, or null (see above). Main thread: uses Object::IDToPointer.
    T* Get() const { return Resolve(Object::IDToPointer(m_InstanceID)); }
    // Inside transfers: the loading thread's lookup when onLoadingThread is set.
    T* GetForLoad(bool onLoadingThread) const
    {
        return Resolve(Object::IDToPointerForLoad(m_InstanceID, onLoadingThread));
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Whether the object is in memory or can be loaded (does not load it).
    bool IsValid() const { return Object::IsObjectAvailable(m_InstanceID); }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator!=(const PPtr& a, const PPtr& b) { return a.m_InstanceID != b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

  private:
    static T* Resolve(Object* object)
    {
        return object != nullptr && object->IsDerivedFrom(T::GetTypeStatic()) ? static_cast<T*>(object)
                                                                              : nullptr;
    }

    int m_InstanceID;
};
