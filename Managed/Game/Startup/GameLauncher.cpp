#include "Managed/Game/Startup/GameLauncher.h"
#include <memory>
#include <mutex>
#include <vector>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Download/DownloadManager.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Net/GameLoop.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Net/NetClient.h"
#include "Managed/Game/Net/WebFetch.h"
#include "Managed/Game/Startup/AppHooks.h"
#include "Managed/Game/Startup/FrameRateDisplay.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Startup/GameState.h"
#include "Managed/Game/Startup/StartupStates.h"
#include "Managed/Game/Tools/LocalSettings.h"
#include "Managed/Game/UI/UiManager.h"
#include "Managed/Game/Voice/VoiceManager.h"
#include "Managed/Game/Lua/LuaGameServices.h"
#include "Managed/VelmoEngine/DebugLogSwitch.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ApplicationServices.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Platform/Korlex/SystemType.h"
#include "network/tools/GameTool.h"

namespace VelmoGame
{
namespace
{
namespace Native = Contract::Native;

struct NativeLogQueue
{
    std::mutex lock;
    std::vector<std::string> lines;
};

NativeLogQueue& NativeLog()
{
    static NativeLogQueue queue;
    return queue;
}

std::function<void(const std::string&)>& LogView()
{
    static std::function<void(const std::string&)> view;
    return view;
}

std::function<void()>& QuitAction()
{
    static std::function<void()> action;
    return action;
}

float FrameDelta()
{
    return GetTimeManager().GetDeltaTime();
}

void LowMemoryThunk()
{
    if (GameLauncher::Exists())
        GameLauncher::Instance().OnLowMemory();
}

void NativeLogThunk(const char* text)
{
    GameLauncher::OnNativeLog(text);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A prefix message: one argument under the prefix's key, the text after the first separator (the whole
// message when there is none).
bool TryPrefix(const std::string& message, const char* prefix, const char* key)
{
    if (!StartsWith(message, prefix))
        return false;
    const size_t separator = message.find(Native::kSeparator);
    std::string value = separator == std::string::npos
                            ? message
                            : message.substr(separator + std::char_traits<char>::length(Native::kSeparator));
    NativeEventQueue::Instance().Enqueue(prefix, EventFields{{key, std::move(value)}});
    return true;
}

bool TryExact(const std::string& message, const char* exact)
{
    if (message != exact)
        return false;
    NativeEventQueue::Instance().Enqueue(exact);
    return true;
}
} // namespace

void GameLauncher::Launch()
{
    VelmoLua::LuaLogger::Log(Contract::Messages::kLaunchStart);
    MonoSingletonBase::SetAvailable(true);
    ApplicationServices::SetTargetFrameRate(45);
    // The Lua host's timers run on the player's time manager (scripts' Time reads it through the source
    // the time manager installs itself).
    SetLuaFrameDeltaSource(&FrameDelta);
    static const bool lowMemoryHooked = GlobalCallbacks::Get().lowMemory.Register(&LowMemoryThunk);
    (void)lowMemoryHooked;
    qev_tool_set_logger(&NativeLogThunk);
    VelmoLua::LuaLogger::Log(Contract::Messages::kLaunchConfigured);
    GameConfig::Load();
    // The crash-report agent has no build for this platform: its key is read and nothing starts.
    (void)GameConfig::GetString(Contract::Config::kCrashReportKey, "");
    VelmoEngine::SetDefaultLoggerEnabled(GameConfig::GetBool(Contract::Config::kLogKey, false));
    if (GameConfig::GetBool(Contract::Config::kFpsDisplayKey, false))
        AppHooks::AddComponent(Korlex::GetSystemType(FrameRateDisplay::StaticClass()));
    LuaManager::Instance().Init();
    AssetManager::Instance().Init();
    UiManager::Instance().Init();
    NativeEventQueue::Instance().Init();
    DownloadManager::Instance().Init();
    VoiceManager::Instance().Init();
    ApplicationServices::SetSleepTimeout(-1);
    RegisterStates();
    m_Launched = true;
    GameStateMachine::Instance().ChangeState(0);
}

void GameLauncher::RegisterStates()
{
    GameStateMachine& machine = GameStateMachine::Instance();
    machine.Register(0, std::make_shared<StartupState>());
    for (int32_t index : {1, 3, 4, 5, 6, 2})
        machine.Register(index, std::make_shared<PendingState>());
    machine.Register(7, std::make_shared<EnterGameState>());
    machine.Register(8, std::make_shared<GameLoop>());
}

void GameLauncher::Update()
{
    FlushNativeLog();
    ApplicationServices::DeliverQueuedLogMessages();
    WebFetch::RunStarted();
    AssetManager::Instance().Update();
    DownloadManager::Instance().Update();
    LuaManager::Instance().Update();
    VoiceManager::Instance().Update();
    GameStateMachine::Instance().UpdateCurrent();
}

void GameLauncher::Shutdown()
{
    VoiceManager::Instance().Shutdown();
    DownloadManager::Instance().Shutdown();
    UiManager::Instance().Shutdown();
    NetClient::Instance().Stop();
    WebFetch::DisposeStarted();
    AssetManager::Instance().Shutdown();
    qev_tool_set_logger(nullptr);
    FlushNativeLog();
    // Nothing of this run outlives it: a later launch in the same process (a player booted again) starts
    // from new services.
    // The asset manager's entries name bundles the player unloads when it ends, and the file index keeps
    // paths resolved under this run's folders: neither may serve a later launch.
    AssetManager::ResetInstance();
    DownloadManager::ResetInstance();
    LocalFileIndex::ResetInstance();
    NetClient::ResetInstance();
    NativeEventQueue::ResetInstance();
    GameStateMachine::ResetInstance();
    LuaManager::ResetInstance();
    LocalSettings::ResetInstance();
    m_Launched = false;
}

void GameLauncher::OnLowMemory()
{
    LuaManager::Instance().CallFunction(Contract::Lua::kLowMemoryFunction);
}

void GameLauncher::OnPause(bool paused)
{
    LuaManager::Instance().CallFunction(Contract::Lua::kPauseFunction, Korlex::Box(paused));
}

void GameLauncher::OnFocus(bool focused)
{
    LuaManager::Instance().CallFunction(Contract::Lua::kFocusFunction, Korlex::Box(focused));
}

void GameLauncher::OnQuit()
{
    LuaManager::Instance().CallFunction(Contract::Lua::kQuitFunction);
}

bool GameLauncher::IsAppVersionChanged()
{
    const std::string key = Contract::Config::kAppVersionKey;
    return GameConfig::GetString(key, "") != LocalSettings::Instance().GetString(key, "");
}

void GameLauncher::OnNativeLog(const char* text)
{
    std::lock_guard<std::mutex> lock(NativeLog().lock);
    NativeLog().lines.emplace_back(text != nullptr ? text : "");
}

void GameLauncher::FlushNativeLog()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(NativeLog().lock);
        lines.swap(NativeLog().lines);
    }
    for (const std::string& line : lines)
        VelmoEngine::Debug::Log(Korlex::NewStringFromUtf8(line));
}

void GameLauncher::OnNativeMessage(const std::string& message)
{
    // Prefix, exact, prefix, four exact, prefix, prefix, then the quit message: the first match wins.
    if (TryPrefix(message, Native::kPrefixLogin, Native::kPrefixLoginKey) ||
        TryExact(message, Native::kMessageLogout) ||
        TryPrefix(message, Native::kPrefixPay, Native::kPrefixPayKey) ||
        TryExact(message, Native::kMessageBack) || TryExact(message, Native::kMessageResume) ||
        TryExact(message, Native::kMessagePause) || TryExact(message, Native::kMessageMemory) ||
        TryPrefix(message, Native::kPrefixShare, Native::kPrefixShareKey) ||
        TryPrefix(message, Native::kPrefixUrl, Native::kPrefixUrlKey))
        return;
    if (message == Native::kQuitGame)
    {
        if (QuitAction())
            QuitAction()();
        else
            ApplicationServices::Quit();
    }
}

void GameLauncher::OnEngineLog(const std::string& condition, const std::string& stackTrace, int)
{
    if (LogView())
        LogView()(condition + "\n" + stackTrace + "\n");
}

void GameLauncher::SetLogView(std::function<void(const std::string&)> view)
{
    LogView() = std::move(view);
}

void GameLauncher::SetQuitAction(std::function<void()> action)
{
    QuitAction() = std::move(action);
}
} // namespace VelmoGame
