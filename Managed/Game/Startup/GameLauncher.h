#pragma once
// The game's launcher: creates the game's services in their fixed order, registers the start-up states
// and enters state 0; every frame it runs the asset manager, the voice manager and the current state.
// Main thread only, except OnNativeLog (any thread).
#include <functional>
#include <string>
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class GameLauncher : public Singleton<GameLauncher>
{
  public:
    void Launch();
    void Update();
    // Voice, downloads, UI, network, assets, file index, local settings: each shut down in this order; then
    // the game's services are released, so that a later launch in the process starts afresh.
    void Shutdown();
    void RegisterStates();
    void OnLowMemory();
    void OnPause(bool paused);
    void OnFocus(bool focused);
    // The main table's quit function (the network is still up).
    void OnQuit();
    // The core library's logger: queued, logged on the main thread at the next Update.
    static void OnNativeLog(const char* text);
    // The queued native log lines, logged now (main thread).
    static void FlushNativeLog();
    // One native message of the shell to "_AppRoot": an event of the native event queue, a quit, or
    // nothing (see the game's contract for the prefixes and exact messages).
    static void OnNativeMessage(const std::string& message);
    // What a quit message does (default: the player's quit request).
    static void SetQuitAction(std::function<void()> action);
    // The root's engine-log handler: condition, line feed, stack trace, line feed to the log view's text;
    // nothing without a log view (there is no text display object in this build; tests set one).
    static void OnEngineLog(const std::string& condition, const std::string& stackTrace, int type);
    static void SetLogView(std::function<void(const std::string&)> view);
    bool Launched() const { return m_Launched; }
    // True when the configuration's application version differs from the one the player preferences kept
    // under the same key (both default to the empty text).
    static bool IsAppVersionChanged();

  private:
    friend class Singleton<GameLauncher>;
    GameLauncher() = default;
    bool m_Launched = false;
};
} // namespace VelmoGame
