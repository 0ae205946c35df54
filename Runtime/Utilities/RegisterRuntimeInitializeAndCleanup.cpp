#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "Runtime/Logging/LogAssert.h"

namespace RuntimeInitializeRegistryStorage
{
// Constant-initialised: usable from any static constructor, whatever the order of units.
constinit RuntimeInitializeRegistry gRegistry;
} // namespace RuntimeInitializeRegistryStorage

RuntimeInitializeRegistry& GetRuntimeInitializeRegistry()
{
    return RuntimeInitializeRegistryStorage::gRegistry;
}

int64_t RuntimeInitializeRegistry::Register(RuntimeInitializeFunction initialize,
                                            RuntimeInitializeFunction cleanup, int order, void* userData)
{
    if (m_Count >= kMaxRuntimeInitializeEntries)
    {
        char message[128];
        snprintf(message, sizeof(message),
                 "RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d",
                 m_Count, kMaxRuntimeInitializeEntries);
        FatalErrorString(message);
        exit(-1);
    }
    Entry& entry = m_Entries[m_Count++];
    entry.order = order;
    entry.userData = userData;
    entry.initialize = initialize;
    entry.cleanup = cleanup;
    entry.registrationId = m_NextId++;
    entry.initialized = 0;
    return entry.registrationId;
}

int RuntimeInitializeRegistry::FindIndex(int64_t id) const
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].registrationId == id)
            return i;
    }
    return -1;
}

bool RuntimeInitializeRegistry::IsInitialized(int64_t id) const
{
    int index = FindIndex(id);
    return index >= 0 && m_Entries[index].initialized != 0;
}

void RuntimeInitializeRegistry::Unregister(int64_t id)
{
    int index = FindIndex(id);
    if (index < 0)
        return;
    m_Entries[index] = m_Entries[m_Count - 1];
    m_Entries[m_Count - 1] = Entry();
    --m_Count;
}

void RuntimeInitializeRegistry::SortByOrder()
{
    std::sort(m_Entries, m_Entries + m_Count,
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

void RuntimeInitializeRegistry::ExecuteInitializations()
{
    SortByOrder();
    // The count is read again after every call: entries registered by an initialise function run in this
    // same pass, after the sorted ones.
    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize == nullptr || entry.initialized)
            continue;
        RuntimeInitializeFunction initialize = entry.initialize;
        void* userData = entry.userData;
        entry.initialized = 1;
        initialize(userData);
    }
}

void RuntimeInitializeRegistry::ExecuteCleanup()
{
    SortByOrder();
    for (int i = m_Count - 1; i >= 0; --i)
    {
        // A cleanup may unregister entries; never read past the current end.
        if (i >= m_Count)
        {
            i = m_Count;
            continue;
        }
        Entry& entry = m_Entries[i];
        RuntimeInitializeFunction cleanup = entry.cleanup;
        void* userData = entry.userData;
        entry.initialized = 0;
        if (cleanup != nullptr)
            cleanup(userData);
    }
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeInitializeFunction initialize,
                                                                         RuntimeInitializeFunction cleanup,
                                                                         int order, void* userData)
    : m_RegistrationId(Register(initialize, cleanup, order, userData))
{
}

RegisterRuntimeInitializeAndCleanup::~RegisterRuntimeInitializeAndCleanup()
{
    Unregister(m_RegistrationId);
}

int64_t RegisterRuntimeInitializeAndCleanup::Register(RuntimeInitializeFunction initialize,
                                                      RuntimeInitializeFunction cleanup, int order,
                                                      void* userData)
{
    return GetRuntimeInitializeRegistry().Register(initialize, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::Unregister(int64_t id)
{
    GetRuntimeInitializeRegistry().Unregister(id);
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    GetRuntimeInitializeRegistry().ExecuteInitializations();
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup()
{
    GetRuntimeInitializeRegistry().ExecuteCleanup();
}
