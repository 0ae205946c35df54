#pragma once
// The engine's handle on work that completes later: scene loads and unloads, asset-bundle loads and
// asset loads from bundles, unloading of unused assets, web requests and authorisation requests.
//
// An operation is reference-counted (atomically): it starts with one reference, its creator's; the
// preload manager adds one while it holds the operation, and a managed counterpart takes over the
// creator's reference when scripts get the operation. The one who drops the last reference destroys it
// and frees it with the memory label it was allocated with.
//
// When it completes (main thread), the completion callback is called with the completion object (when
// that object still exists) and the user data, then the clean-up callback with the user data; the
// managed counterpart, if any, gets its completion event and loses its handle. An operation that is
// dropped without completing (Abandon) runs only the clean-up callback.
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
  public:
    typedef void (*CompletionCallback)(Object* completionObject, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    explicit AsyncOperation(MemLabelId label);
    // Releases the managed handle.
    virtual ~AsyncOperation();

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int priority) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) {}
    // Main thread, once, when the operation becomes done.
    virtual void NotifyCompletion();

    // The callbacks and the user data handed to both (either callback may be null).
    void SetCompletionCallback(CompletionCallback completion, CleanupCallback cleanup, void* userData);
    // The instance id of the object handed to the completion callback (0: none, the callback is skipped).
    void SetCompletionObject(int instanceID) { m_CompletionObject = instanceID; }
    int GetCompletionObject() const { return m_CompletionObject; }

    // A strong handle on the managed counterpart, which keeps it alive until completion.
    void AttachManagedObject(ScriptingObjectPtr managedObject);
    void ReleaseManagedObject();
    bool HasManagedObject() const { return m_ManagedObject.HasHandle(); }

    // For operations dropped unperformed: when a completion callback is set, the clean-up callback runs
    // and the completion callback is cleared; the operation never completes.
    void Abandon();

  private:
    CompletionCallback m_CompletionCallback;
    CleanupCallback m_CleanupCallback;
    void* m_UserData;
    int m_CompletionObject;
    ManagedObjectHandle m_ManagedObject;
};

// What the scripting bridge provides: the managed operation class's completion method, invoked on the
// managed counterpart when an operation completes. Null (the default): nothing is invoked.
struct AsyncOperationScriptingInterface
{
    void (*invokeCompleted)(ScriptingObjectPtr managedOperation) = nullptr;
};
// Installs the interface (null: none); returns the previous one.
const AsyncOperationScriptingInterface* SetAsyncOperationScriptingInterface(
    const AsyncOperationScriptingInterface* scriptingInterface);
