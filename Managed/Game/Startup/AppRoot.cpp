// The root behaviour's bodies: the game's entry from the engine's life-cycle calls.
#include "Classes/Commands/GameShellCommands.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Startup/AppHooks.h"
#include "Managed/Game/Startup/GameLauncher.h"
#include "Managed/Game/Startup/MonoSingleton.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManagedEntryPoints.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Misc/ApplicationServices.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

namespace VelmoGame
{
namespace
{
bool FlagOf(Korlex::Object* boxed)
{
    return boxed != nullptr && boxed->GetClass() == &Korlex::gBooleanClass && Korlex::Unbox<bool>(boxed);
}
} // namespace

void AppRoot::Awake()
{
    auto* native = static_cast<::MonoBehaviour*>(GetCachedPtr());
    if (RuntimeSceneManager* scenes = GetSceneManager(); scenes != nullptr && native != nullptr)
        scenes->DontDestroyOnLoad(native);
    // The shell's messages to the root object arrive here.
    // The engine's log lines go to the root's log view (records of other threads at the next frame).
    if (m_LogHandler == 0)
        m_LogHandler = ApplicationServices::AddLogMessageHandler(&GameLauncher::OnEngineLog);
    VelmoShell::SetNativeMessageSink(
        [](const std::string& object, const std::string& method, const std::string& message)
        {
            if (object == Contract::Native::kAppRoot && method == Contract::Native::kMethod)
                GameLauncher::OnNativeMessage(message);
        });
}

void AppRoot::Start()
{
    InitHooks();
    GameLauncher::Instance().Launch();
}

void AppRoot::InitHooks()
{
    auto* native = static_cast<::MonoBehaviour*>(GetCachedPtr());
    if (native == nullptr)
        return;
    // The hooks outlive nothing: each checks that the root behaviour is still alive.
    const int id = native->GetInstanceID();
    AppHooks::StartCoroutineHook = [id, native](Korlex::Object* routine) -> Korlex::Object*
    {
        if (!IsLiveObject(id, native))
            return nullptr;
        Coroutine* coroutine = StartCoroutineManaged(*native, routine);
        return coroutine != nullptr ? GetCoroutineWrapper(*coroutine) : nullptr;
    };
    AppHooks::AuxiliaryHook = [id, native](Korlex::Object* routine) -> Korlex::Object*
    {
        if (IsLiveObject(id, native))
            StopCoroutineViaEnumerator(*native, routine);
        return nullptr;
    };
    AppHooks::AddComponentHook = [id, native](Korlex::Object* systemType) -> Korlex::Object*
    {
        if (!IsLiveObject(id, native) || native->GetGameObjectPtr() == nullptr)
            return nullptr;
        return static_cast<Korlex::Object*>(
            GameObjectInternalAddComponentWithType(*native->GetGameObjectPtr(), systemType));
    };
}

void AppRoot::StopRoutine(Korlex::Object* routine)
{
    if (auto* native = static_cast<::MonoBehaviour*>(GetCachedPtr()))
        StopCoroutineViaEnumerator(*native, routine);
}

void AppRoot::Update()
{
    GameLauncher::Instance().Update();
}

void AppRoot::OnApplicationQuit()
{
    // From here on no behaviour singleton is made again.
    MonoSingletonBase::SetAvailable(false);
    GameLauncher::Instance().OnQuit();
}

void AppRoot::OnDestroy()
{
    VelmoShell::SetNativeMessageSink(nullptr);
    ApplicationServices::RemoveLogMessageHandler(m_LogHandler);
    m_LogHandler = 0;
    AppHooks::Clear();
    GameLauncher::Instance().Shutdown();
}

void AppRoot::OnApplicationPause(Korlex::Object* paused)
{
    GameLauncher::Instance().OnPause(FlagOf(paused));
}

void AppRoot::OnApplicationFocus(Korlex::Object* focused)
{
    GameLauncher::Instance().OnFocus(FlagOf(focused));
}

void AppRoot::OnNativeMessage(Korlex::String* message)
{
    GameLauncher::OnNativeMessage(message != nullptr ? Korlex::ToUtf8(message) : std::string());
}
} // namespace VelmoGame
