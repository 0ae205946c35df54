// The whole player booted without graphics from writer-made data whose first scene holds "_AppRoot":
// the root behaviour launches the game in its fixed order, the configuration in the streaming-assets
// folder turns logging on and points the Lua manager at loose scripts, state 0 hands over to state 7,
// which loads the main table and runs the preload until its counts meet, and the game loop (state 8)
// calls the scripts' entry and then their per-frame function every frame.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Startup/GameState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/Game/GameDataWriter.h"

namespace
{
namespace Messages = VelmoGame::Contract::Messages;

const bool gGameClassesAdded = AddGameClassSet(
    &RegisterManagedClasses_LuaGame, &RegisterInternalCalls_LuaGame, &GetManagedWrapperSignatures_LuaGame);

std::vector<std::string> gBootLog;
void CaptureBootLog(const char* text, int, const char*, int, int, int, int, void*)
{
    gBootLog.emplace_back(text);
}

// Index of the first logged line holding the text at or after `from`; -1 when none (or when `from` is -1,
// an earlier line that was not found).
int FindLine(const std::string& text, int from = 0)
{
    if (from < 0)
        return -1;
    for (int i = from; i < static_cast<int>(gBootLog.size()); ++i)
        if (gBootLog[i].find(text) != std::string::npos)
            return i;
    return -1;
}

constexpr char kGameMain[] = R"lua(
local GameMain = {}
local loaded = 0
frames = 0
function GameMain.Preload() VelmoEngine.Debug.Log('script preload') end
function GameMain.PreloadTotal() return 3 end
function GameMain.PreloadLoaded() loaded = loaded + 1 return loaded end
function GameMain.Start() VelmoEngine.Debug.Log('script start after ' .. loaded .. ' preload polls') end
function GameMain.Update() frames = frames + 1 if frames == 5 then VelmoEngine.Debug.Log('script frame 5') end end
return GameMain
)lua";

TEST(GameBoot, TheRootObjectLaunchesTheGameIntoItsLoop)
{
    (void)gGameClassesAdded;
    char folder[] = "/tmp/velmo-game-boot-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    GetAsyncReadManager().CloseAllCachedFiles();
    const bool savedBatchmode = IsBatchmode();
    SetBatchmode(true);
    PlayerDataOptions options;
    AddGameAppRoot(options);
    InitializeDataWriterEngine();
    const bool written = WritePlayerData(folder, options);
    ShutdownDataWriterEngine();
    ASSERT_TRUE(written);
    std::filesystem::create_directories(std::string(folder) + "/Lua");
    std::filesystem::create_directories(std::string(folder) + "/StreamingAssets");
    std::ofstream(std::string(folder) + "/Lua/GameMain.lua") << kGameMain;
    std::ofstream(std::string(folder) + "/StreamingAssets/" + VelmoGame::Contract::Config::kFileName)
        << "{\"" << VelmoGame::Contract::Config::kDebugScriptsKey << "\": true, \""
        << VelmoGame::Contract::Config::kScriptFolderKey << "\": \"Lua\", \""
        << VelmoGame::Contract::Config::kLogKey << "\": \"true\"}";

    gBootLog.clear();
    const LogCallback previous = GetLogCallback();
    SetLogCallback(&CaptureBootLog);
    VirtualClock clock;
    ScopedClock scopedClock(clock);
    // The shell starts the managed runtime before the engine, as the player's start-up does.
    InitRuntimeSupport();
    ASSERT_TRUE(InitializeManagedRuntime(""));
    const bool booted = BootPlayerForTest(folder);
    EXPECT_TRUE(booted);
    if (booted && LoadFirstSceneForTest())
    {
        SetRenderingEnabled(false);
        for (int frame = 0; frame < 300 && FindLine("script frame 5") < 0; ++frame)
        {
            clock.Advance(20000000u);
            PlayerLoop();
        }
        // The launch order, then the states.
        const int launch = FindLine(Messages::kLaunchStart);
        const int logger = FindLine(Messages::kLaunchConfigured, launch);
        const int luaInit = FindLine(Messages::kLuaInitStart, logger);
        const int scripts = FindLine(Messages::kLuaScriptRoot, luaInit);
        const int enter = FindLine(Messages::kEnterGame, scripts);
        const int preload = FindLine("script preload", enter);
        const int loop = FindLine(Messages::kGameLoopEnter, preload);
        const int start = FindLine("script start after 3 preload polls", loop);
        const int frame5 = FindLine("script frame 5", start);
        EXPECT_GE(launch, 0);
        EXPECT_GT(logger, launch);
        EXPECT_GT(luaInit, logger);
        EXPECT_GT(scripts, luaInit);
        EXPECT_GT(enter, scripts);
        EXPECT_GT(preload, enter);
        EXPECT_GT(loop, preload);
        EXPECT_GT(start, loop) << "the entry runs once the preload counts met";
        EXPECT_GT(frame5, start);
        EXPECT_GE(FindLine("GameTool:LoggerFunc Setted Success!"), 0)
            << "the native logger's line, queued to a frame";
        EXPECT_EQ(VelmoGame::GameStateMachine::Instance().CurrentIndex(), 8);
    }
    SetLogCallback(previous);
    ShutdownPlayerForTest();
    SetBatchmode(savedBatchmode);
    std::filesystem::remove_all(folder);
}
} // namespace
