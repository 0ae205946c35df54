#pragma once
// The global map from instance id to live object. Created empty with 65,536 buckets when the object
// model initialises and freed when it cleans up. Insertions and removals hold its lock (the engine's
// recursive mutex, so a destructor that deletes further objects may take it again); lookups on the
// main thread read it without the lock.
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/Threads/Mutex.h"

class Object;

typedef IntKeyHashMap<Object*> ObjectIDMap;

inline constexpr uint32_t kObjectIDMapInitialBucketCount = 65536;

// The map; valid between the object model's runtime initialisation and cleanup.
ObjectIDMap& GetObjectIDMap();
Mutex& GetObjectIDMapMutex();
void LockObjectIDMap();
void UnlockObjectIDMap();

// The live object an id names, by a lookup in the map only (never a load); null when none.
inline Object* FindLiveObject(int instanceID)
{
    Object** found = GetObjectIDMap().Find(instanceID);
    return found != nullptr ? *found : nullptr;
}

// Whether the id still names this object: a callback run since the id was taken may have destroyed it.
inline bool IsLiveObject(int instanceID, const Object* object)
{
    return object != nullptr && FindLiveObject(instanceID) == object;
}

// Called by the object model's runtime initialisation and cleanup.
void CreateObjectIDMap();
void DestroyObjectIDMap();
