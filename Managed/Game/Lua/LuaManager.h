#pragma once
// The game's owner of the main Lua state: creates the Lua host, chooses where script modules come from
// (loose files under the data folder when the configuration asks for them, the script packages
// otherwise), loads the main script table and its per-frame function, and gives the game one way to call
// named functions of the main table. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Managed/Game/Startup/Singleton.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Object.h"

struct lua_State;

namespace VelmoGame
{
class LuaManager : public Singleton<LuaManager>
{
  public:
    // Creates the host and its per-frame object, wires the log callback and the loader, and starts the
    // registration of the bindings (over several frames).
    void Init();
    void OnHostReady();
    // Loads the main table once (file mode: at once; package mode: once the script packages are open).
    void StartMain();
    // Package mode: one step of the script packages' loading (each frame until they are open or failed).
    void Update();
    bool LoadMain();
    // The per-frame function; a missing one is logged once.
    void Tick();
    // The main table's function `name` called protected with the arguments; false when there is no main
    // table (silently) or no such function (logged).
    bool CallFunction(const char* name);
    bool CallFunction(const char* name, Korlex::Object* argument);
    bool CallFunction(const char* name, Korlex::Object* first, Korlex::Object* second);
    // As CallFunction(name); `results` gets the call's results (null, one value or an object array).
    bool CallFunctionWithResult(const char* name, Korlex::Object*& results);
    // The state's log and error callback: a warning, then (main table loaded) the scripts' log global,
    // called protected; a line raised while that global runs is not sent back to it.
    void OnLogMessage(const std::string& text);
    // The module's bytes from the loose script folder; nullopt when there is no such file.
    std::optional<std::string> LoadScriptFile(const std::string& moduleName) const;
    std::optional<std::string> LoadScriptFromBundle(const std::string& moduleName) const;
    // The string the scripts' fixed global table gives (called protected); nullopt without a host or
    // when the call fails or gives no string or number.
    std::optional<std::string> GetLuaString();
    int32_t MemoryKb();
    void CollectStep(int32_t steps);

    // The second folder of loose scripts in package mode (set by no game code; tests, patches).
    void SetOverrideRoot(const std::string& root) { m_OverrideRoot = root; }
    void SetScriptsFromFiles(bool fromFiles) { m_ScriptsFromFiles = fromFiles; }

    static void StopGc();
    static lua_State* MainState();
    static int32_t TracebackRef();

    bool HostReady() const { return m_HostReady; }
    bool MainLoaded() const { return m_MainLoaded; }
    bool ScriptsFromFiles() const { return m_ScriptsFromFiles; }
    const std::string& ScriptRoot() const { return m_ScriptRoot; }

  private:
    friend class Singleton<LuaManager>;
    LuaManager();
    ~LuaManager();
    bool CallWith(const char* name, Korlex::Object* const* arguments, int count, Korlex::Object** results);

    Korlex::StrongHandle m_MainTable;
    Korlex::StrongHandle m_TickFunction;
    bool m_MainLoaded = false;
    bool m_ScriptsFromFiles = false;
    bool m_HostReady = false;
    bool m_TickMissingLogged = false;
    bool m_InLogCallback = false;
    std::string m_ScriptRoot;
    std::string m_OverrideRoot;
    std::unique_ptr<class ScriptPackages> m_Packages;
    bool m_PackagesRunning = false;
};
} // namespace VelmoGame
