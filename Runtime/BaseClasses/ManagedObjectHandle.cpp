#include "Runtime/BaseClasses/ManagedObjectHandle.h"

namespace
{
const ManagedObjectBridge kNoManagedObjectBridge = {nullptr, nullptr, nullptr, nullptr};
const ManagedObjectBridge* gManagedObjectBridge = &kNoManagedObjectBridge;
} // namespace

void SetManagedObjectBridge(const ManagedObjectBridge* bridge)
{
    gManagedObjectBridge = bridge != nullptr ? bridge : &kNoManagedObjectBridge;
}

const ManagedObjectBridge& GetManagedObjectBridge()
{
    return *gManagedObjectBridge;
}

void ScriptingObjectClearNativePointer(ScriptingObjectPtr managedObject)
{
    if (managedObject != nullptr && gManagedObjectBridge->setNativePointer != nullptr)
        gManagedObjectBridge->setNativePointer(managedObject, nullptr);
}

void ManagedObjectHandle::Acquire(ScriptingObjectPtr managedObject, ManagedHandleKind handleKind)
{
    Release();
    if (managedObject == nullptr || gManagedObjectBridge->acquireHandle == nullptr)
        return;
    int64_t taken = gManagedObjectBridge->acquireHandle(managedObject, handleKind);
    if (taken == -1)
        return;
    handle = taken;
    kind = handleKind;
    cachedObject = handleKind == kManagedHandleStrong ? managedObject : nullptr;
}

void ManagedObjectHandle::Release()
{
    if (handle != -1 && gManagedObjectBridge->releaseHandle != nullptr)
        gManagedObjectBridge->releaseHandle(handle);
    handle = -1;
    kind = kManagedHandleNone;
    cachedObject = nullptr;
}

ScriptingObjectPtr ManagedObjectHandle::GetTarget() const
{
    if (handle == -1)
        return nullptr;
    if (kind == kManagedHandleStrong)
        return cachedObject;
    return gManagedObjectBridge->getHandleTarget != nullptr ? gManagedObjectBridge->getHandleTarget(handle)
                                                            : nullptr;
}

ScriptingObjectPtr GetManagedObjectHandleTarget(const ManagedObjectHandle& handle)
{
    return handle.GetTarget();
}
