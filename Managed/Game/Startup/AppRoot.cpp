// The root behaviour's bodies: the game's entry from the engine's life-cycle calls.
#include "Classes/Commands/GameShellCommands.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Startup/GameLauncher.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"
#include "Runtime/BaseClasses/GameObject.h"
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
    VelmoShell::SetNativeMessageSink(
        [](const std::string& object, const std::string& method, const std::string& message)
        {
            if (object == Contract::Native::kAppRoot && method == Contract::Native::kMethod)
                GameLauncher::OnNativeMessage(message);
        });
}

void AppRoot::Start()
{
    GameLauncher::Instance().Launch();
}

void AppRoot::Update()
{
    GameLauncher::Instance().Update();
}

void AppRoot::OnApplicationQuit()
{
    GameLauncher::Instance().OnQuit();
}

void AppRoot::OnDestroy()
{
    VelmoShell::SetNativeMessageSink(nullptr);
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
