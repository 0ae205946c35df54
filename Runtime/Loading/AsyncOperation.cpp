#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
const AsyncOperationScriptingInterface gNoScriptingInterface;
const AsyncOperationScriptingInterface* gScriptingInterface = &gNoScriptingInterface;
} // namespace

const AsyncOperationScriptingInterface* SetAsyncOperationScriptingInterface(
    const AsyncOperationScriptingInterface* scriptingInterface)
{
    const AsyncOperationScriptingInterface* previous = gScriptingInterface;
    gScriptingInterface = scriptingInterface != nullptr ? scriptingInterface : &gNoScriptingInterface;
    return previous;
}

AsyncOperation::AsyncOperation(MemLabelId label)
    : ThreadSharedObject<AsyncOperation>(label), m_CompletionCallback(nullptr), m_CleanupCallback(nullptr),
      m_UserData(nullptr), m_CompletionObject(0)
{
}

AsyncOperation::~AsyncOperation()
{
    ReleaseManagedObject();
}

void AsyncOperation::SetCompletionCallback(CompletionCallback completion, CleanupCallback cleanup, void* userData)
{
    m_CompletionCallback = completion;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
}

void AsyncOperation::AttachManagedObject(ScriptingObjectPtr managedObject)
{
    m_ManagedObject.AcquireStrong(managedObject);
}

void AsyncOperation::ReleaseManagedObject()
{
    if (m_ManagedObject.HasHandle())
        m_ManagedObject.Release();
}

void AsyncOperation::NotifyCompletion()
{
    if (m_CompletionCallback != nullptr)
    {
        if (Object* object = Object::IDToPointer(m_CompletionObject))
            m_CompletionCallback(object, m_UserData);
        if (m_CleanupCallback != nullptr)
            m_CleanupCallback(m_UserData);
        m_CompletionCallback = nullptr;
    }
    if (m_ManagedObject.HasHandle())
    {
        if (ScriptingObjectPtr managed = m_ManagedObject.GetTarget())
            if (gScriptingInterface->invokeCompleted != nullptr)
                gScriptingInterface->invokeCompleted(managed);
        m_ManagedObject.Release();
    }
}

void AsyncOperation::Abandon()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CompletionCallback = nullptr;
}
