#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Engine/EngineMessages.h"
#include "Runtime/Engine/EngineShaderSetup.h"
#include "Runtime/Engine/EngineVersion.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/PlayerLoop/CorePlayerLoopPhases.h"
#include "Runtime/Resources/DefaultResourcesManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace EngineInitializationInternals
{
bool gGraphicsInitialized = false;
bool gScreenManagerCreated = false;
const ScreenManagerFactory kNoScreenManagerFactory;
const ScreenManagerFactory* gScreenManagerFactory = &kNoScreenManagerFactory;

void CreateScreenManager()
{
    if (gScreenManagerFactory->create != nullptr)
        gScreenManagerFactory->create();
    gScreenManagerCreated = true;
}

void DestroyScreenManager()
{
    if (!gScreenManagerCreated)
        return;
    if (gScreenManagerFactory->destroy != nullptr)
        gScreenManagerFactory->destroy();
    gScreenManagerCreated = false;
}

bool IsRootGameObject(GameObject& gameObject)
{
    Component* transform = gameObject.GetTransformComponent();
    return transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr;
}

bool HasHideFlagDontSave(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagDontSaveInEditor) != 0;
}

// Destroys, with the full destruction rules, every root game object that is not persistent and that
// passes the filter. Ids are taken first: destroying one root may destroy others.
template <class Filter> void DestroyRootGameObjects(Filter filter)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(TypeOf<GameObject>(), ids, true);
    for (int id : ids)
    {
        GameObject* gameObject = ObjectDynamicCast<GameObject>(FindLiveObject(id));
        if (gameObject != nullptr && !gameObject->IsPersistent() && IsRootGameObject(*gameObject) &&
            filter(*gameObject))
            DestroyObjectImmediate(gameObject);
    }
}

// The input rows of the player loop: the axes step with the frame's unscaled delta before everything
// else of the frame, the per-frame key sets clear after it.
void InputUpdatePhase()
{
    const TimeManager* time = GetTimeManagerIfExists();
    UpdateInputAxes(time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f);
}

void RegisterEnginePlayerLoopPhases()
{
    RegisterCorePlayerLoopPhases();
    SetPlayerLoopSlot(PlayerLoopSlot::InputUpdate, &InputUpdatePhase);
    SetPlayerLoopSlot(PlayerLoopSlot::InputEndFrame, &EndInputFrame);
}

void UnregisterEnginePlayerLoopPhases()
{
    UnregisterCorePlayerLoopPhases();
    ClearPlayerLoopSlot(PlayerLoopSlot::InputUpdate, &InputUpdatePhase);
    ClearPlayerLoopSlot(PlayerLoopSlot::InputEndFrame, &EndInputFrame);
}

bool IsGlobalManager(const Object& object)
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (GameManagerTable::GetManager(slot) == &object)
            return true;
    return false;
}

// Deletes at once (no destruction messages) every live object that passes the filter; the id map's
// lock is held by the caller.
template <class Filter> void DeleteObjectsNoLock(Filter filter)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(TypeOf<Object>(), ids, true);
    for (int id : ids)
    {
        Object* object = FindLiveObject(id);
        if (object != nullptr && filter(*object))
            Object::DeleteObjectNoLock(object);
    }
}
} // namespace EngineInitializationInternals

using namespace EngineInitializationInternals;

const ScreenManagerFactory* SetScreenManagerFactory(const ScreenManagerFactory* factory)
{
    const ScreenManagerFactory* previous = gScreenManagerFactory;
    gScreenManagerFactory = factory != nullptr ? factory : &kNoScreenManagerFactory;
    return previous;
}

bool HasScreenManager()
{
    return gScreenManagerCreated;
}

bool InitializeEngine()
{
    if (!CurrentThread::IsMainThread())
    {
        ErrorString(kEngineNotOnMainThread);
        return false;
    }
    StartBatchDeleteThread();

    TypeRegistry& registry = GetTypeRegistry();
    registry.RegisterAllClasses();
    RegisterAllModuleTypes();
    registry.AssignTypeIndices();

    CreateEngineFileSystem();
    GetMessageHandler().Initialize(TypeOf<Object>());
    GameManagerTable::FindManagerTypes();

    EngineLifecycleCallbacks& lifecycle = GetEngineLifecycleCallbacks();
    InitializeEngineModules(lifecycle);
    InvokeEngineLifecycleCallbacks(lifecycle.initCallbacks, lifecycle);

    registry.CallClassInitializers();

    CreateScreenManager();
    if (GetSceneManager() == nullptr)
        CreateSceneManager();

    registry.CallClassPostInitializers();
    RegisterEnginePlayerLoopPhases();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return gGraphicsInitialized;
}

bool InitializeEngineGraphics()
{
    if (gGraphicsInitialized)
        return true;
    PrintConsole(kInitializeEngineVersion, GetEngineVersionString());
    InitializeJobSystem();
    GetMessageHandler().BuildTables();
    if (DefaultResourcesManager* resources = GetDefaultResourcesManager())
        resources->RegisterBuiltinResources();
    InitializeEngineShaders();
    gGraphicsInitialized = true;
    GlobalCallbacks::Get().graphicsInitialised.Invoke();
    return true;
}

bool ShutdownEngineGraphics()
{
    if (!gGraphicsInitialized)
        return true;
    ReleaseEngineShaders();
    if (DefaultResourcesManager* resources = GetDefaultResourcesManager())
        resources->UnloadAllResources();
    gGraphicsInitialized = false;
    return true;
}

void DestroyAllObjects()
{
    DestroyRootGameObjects([](GameObject& root) { return !HasHideFlagDontSave(root); });
    DestroyRootGameObjects([](GameObject&) { return true; });
    // What the two passes handed to the deletion thread is gone before the rest is deleted here.
    WaitForBatchDeleteIdle();

    Mutex::AutoLock lock(GetObjectIDMapMutex());
    DeleteObjectsNoLock([](Object& object) { return !IsGlobalManager(object) && !HasHideFlagDontSave(object); });
    DeleteObjectsNoLock([](Object& object) { return !IsGlobalManager(object); });
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GameManagerTable::GetManager(slot);
        if (manager == nullptr)
            continue;
        GetPersistentManager().ForgetPersistentObject(manager->GetInstanceID(), kForgetPersistentObject);
        GameManagerTable::SetManager(slot, nullptr);
        Object::DeleteObjectNoLock(manager);
    }
    GameManagerTable::SetManager(0, nullptr);
    DeleteObjectsNoLock([](Object&) { return true; });
}

void CleanupEngine()
{
    if (IsGfxDevice())
        GetGfxDevice().CleanupBeforeEngineShutdown();
    DestroyAllObjects();

    GetMessageHandler().Clear();
    GetTypeRegistry().CallClassCleanups();
    EngineLifecycleCallbacks& lifecycle = GetEngineLifecycleCallbacks();
    InvokeEngineLifecycleCallbacks(lifecycle.shutdownCallbacks, lifecycle);

    ShutdownEngineGraphics();

    StopBatchDeleteThread();
    DestroySceneManager();
    DestroyScreenManager();
    UnregisterEnginePlayerLoopPhases();
    ShutdownJobSystem();
}
