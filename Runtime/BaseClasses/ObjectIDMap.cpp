#include "Runtime/BaseClasses/ObjectIDMap.h"

namespace
{
Mutex gObjectIDMapMutex;
ObjectIDMap* gObjectIDMap = nullptr;
} // namespace

ObjectIDMap& GetObjectIDMap()
{
    return *gObjectIDMap;
}

Mutex& GetObjectIDMapMutex()
{
    return gObjectIDMapMutex;
}

void LockObjectIDMap()
{
    gObjectIDMapMutex.Lock();
}

void UnlockObjectIDMap()
{
    gObjectIDMapMutex.Unlock();
}

void CreateObjectIDMap()
{
    if (gObjectIDMap != nullptr)
        return;
    gObjectIDMap = VELMO_NEW(ObjectIDMap, kMemBaseObject)(kMemBaseObject);
    gObjectIDMap->Reserve(kObjectIDMapInitialBucketCount);
}

void DestroyObjectIDMap()
{
    VELMO_DELETE(gObjectIDMap, kMemBaseObject);
    gObjectIDMap = nullptr;
}
