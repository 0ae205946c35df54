#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"

void DeferredAwakeList::RegisterAll()
{
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    ForEach([](Object& object) { Object::RegisterInstanceIDUnlocked(&object); });
}
