#include "Runtime/Serialize/PersistentManager.h"
#include <atomic>
#include "Runtime/BaseClasses/ObjectIDMap.h"

Object* PersistentManager::LoadObject(int instanceID)
{
    return FindLiveObject(instanceID);
}

Object* PersistentManager::LoadObjectOnLoadingThread(int instanceID)
{
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    return FindLiveObject(instanceID);
}

Object* PersistentManager::FindObjectBeingLoaded(int instanceID)
{
    return nullptr;
}

void PersistentManager::LoadObjects(const int* instanceIDs, size_t count)
{
}

int PersistentManager::FinishLoadingFile(const char* path)
{
    return 0;
}

void PersistentManager::ForgetPersistentObject(int instanceID, ForgetPersistentObjectMode mode)
{
}

int PersistentManager::InstanceIDForFileObject(const char* path, int64_t localIdentifier)
{
    return 0;
}

void PersistentManager::InstanceIDToSerializedIdentifier(int instanceID,
                                                         SerializedObjectIdentifier& identifier)
{
    identifier = SerializedObjectIdentifier();
}

void PersistentManager::SerializedIdentifierToInstanceID(const SerializedObjectIdentifier& identifier,
                                                         int& instanceID)
{
    instanceID = 0;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    return false;
}

const RuntimeTypeRecord* PersistentManager::GetPersistentClassOfInstanceID(int instanceID)
{
    return nullptr;
}

bool PersistentManager::IsFileKnown(const char* path)
{
    return false;
}

namespace
{
PersistentManager gNoPersistentManager;
std::atomic<PersistentManager*> gPersistentManager{&gNoPersistentManager};
} // namespace

PersistentManager& GetPersistentManager()
{
    return *gPersistentManager.load(std::memory_order_acquire);
}

PersistentManager* SetPersistentManager(PersistentManager* manager)
{
    return gPersistentManager.exchange(manager != nullptr ? manager : &gNoPersistentManager,
                                       std::memory_order_acq_rel);
}
