// The whole player booted without graphics from writer-made data whose first scene holds "_AppRoot":
// the root behaviour launches the game in its fixed order, the configuration in the streaming-assets
// folder turns logging on and points the Lua manager at loose scripts, state 0 hands over to state 7,
// which loads the main table and runs the preload until its counts meet, and the game loop (state 8)
// calls the scripts' entry and then their per-frame function every frame.
#include <gtest/gtest.h>
#include <png.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Net/WebFetch.h"
#include "Managed/Game/Startup/AppHooks.h"
#include "Managed/Game/Startup/FrameRateDisplay.h"
#include "Managed/Game/Startup/GameState.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/GameTools.h"
#include "Managed/Game/Tools/Screenshot.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ApplicationServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Managed/Game/Assets/AssetManager.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tools/DataWriter/Content/GameContentWriter.h"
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

// The display key added the frame-rate display to the root object through the add-component hook: the
// behaviour singleton finds that one, starts it once, and makes a new one after it is destroyed.
void CheckBehaviourSingleton()
{
    using VelmoGame::FrameRateDisplay;
    using Display = VelmoGame::MonoSingleton<FrameRateDisplay>;
    FrameRateDisplay* display = Display::Instance();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display, Display::Instance());
    EXPECT_EQ(display->starts, 1);
    auto* native = static_cast<Component*>(display->GetCachedPtr());
    ASSERT_NE(native, nullptr);
    ASSERT_NE(native->GetGameObjectPtr(), nullptr);
    EXPECT_STREQ(native->GetGameObjectPtr()->GetName(), "_AppRoot") << "added to the root by the hook";
    // Without a live one a new object named after the class carries a new behaviour.
    DestroyObjectImmediate(native);
    FrameRateDisplay* second = Display::Instance();
    ASSERT_NE(second, nullptr);
    auto* made = static_cast<Component*>(second->GetCachedPtr());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetGameObjectPtr()->GetName(), "FrameRateDisplay");
    EXPECT_EQ(second->starts, 1);
}

// The screenshot coroutine on the root's hook: nothing is written before the end of the frame; then the
// PNG (read back by libpng) holds the screen opaque, and the native event carries its path.
void CheckScreenshotRoutine(const char* folder, VirtualClock& clock)
{
    const uint8_t screen[2 * 2 * 4] = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 7, 8, 9, 0};
    VelmoGame::Screenshot::SetCapture(
        [&screen](std::vector<uint8_t>& rgba, int& width, int& height)
        {
            rgba.assign(std::begin(screen), std::end(screen));
            width = height = 2;
            return true;
        });
    VelmoGame::StoragePaths::SetPersistentPath(std::string(folder) + "/Persistent");
    const std::string path = VelmoGame::Screenshot::Directory() + "/shot.png";
    // Scripts cannot name a file outside the screenshot folder.
    EXPECT_EQ(VelmoGame::Screenshot::WriteNow("../escape.png"), std::nullopt);
    const size_t queued = VelmoGame::NativeEventQueue::Instance().Size();
    // The auxiliary hook stops a routine the coroutine hook started.
    Korlex::Object* stopped = VelmoGame::GameTools::CaptureScreenshot("stopped.png");
    EXPECT_NE(VelmoGame::AppHooks::StartCoroutine(stopped), nullptr);
    ASSERT_TRUE(VelmoGame::AppHooks::AuxiliaryHook);
    VelmoGame::AppHooks::AuxiliaryHook(stopped);
    EXPECT_NE(VelmoGame::AppHooks::StartCoroutine(VelmoGame::GameTools::CaptureScreenshot("shot.png")),
              nullptr);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the first step waits for the end of the frame";
    clock.Advance(20000000u);
    PlayerLoop();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(VelmoGame::Screenshot::Directory() + "/stopped.png"));
    // The game loop took at most one queued event in the frame; the screenshot added one.
    EXPECT_EQ(VelmoGame::NativeEventQueue::Instance().Size(), queued == 0 ? 1u : queued)
        << "one event for the one screenshot";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 7, 8, 9, 255};
    EXPECT_EQ(pixels, expected);
    VelmoGame::Screenshot::SetCapture(nullptr);
    VelmoGame::StoragePaths::SetPersistentPath("");
}

// A started fetch runs as an engine coroutine of the root: the game's own per-frame runner stays empty, the
// first step only sends, the callback comes once in a later frame and the coroutine ends with it.
void CheckFetchCoroutine(const char* folder, VirtualClock& clock)
{
    using VelmoGame::WebFetch;
    const std::string path = std::string(folder) + "/fetched.txt";
    std::ofstream(path) << "fetched body";
    std::vector<std::string> calls;
    WebFetch::StartGetText(
        "file://" + path, [&calls](const std::string& text) { calls.push_back("text:" + text); },
        [&calls](const std::string& error) { calls.push_back("error:" + error); });
    EXPECT_EQ(WebFetch::StartedCount(), 0u);
    EXPECT_EQ(WebFetch::CoroutineCount(), 1u);
    EXPECT_TRUE(calls.empty()) << "the first step sends the request";
    // Frames until the background read is over (each frame steps the coroutine once).
    for (int frame = 0; frame < 100000 && calls.empty(); ++frame)
    {
        clock.Advance(20000000u);
        PlayerLoop();
    }
    EXPECT_EQ(calls, std::vector<std::string>{"text:fetched body"});
    EXPECT_EQ(WebFetch::CoroutineCount(), 0u);
    clock.Advance(20000000u);
    PlayerLoop();
    EXPECT_EQ(calls.size(), 1u) << "one callback";
}

// Scripts get the asset manager's loaded objects as engine objects: the prefab's wrapper as a game object
// and as an object, null for an asset that is not loaded, not a game object, or of a type scripts have no
// class for (texts are read as texts).
void CheckAssetObjects(VirtualClock& clock)
{
    using VelmoGame::AssetManager;
    using Api = VelmoGame::Scripting::AssetManagerApi;
    AssetManager& assets = AssetManager::Instance();
    assets.SetDependencies("bundles/heroes", {"bundles/base"});
    const int32_t hero = assets.LoadAsset("bundles/heroes", "Hero");
    const int32_t greeting = assets.LoadAsset("bundles/base", "Greeting");
    int completed = 0;
    for (int frame = 0; frame < 100000 && completed < 2; ++frame)
    {
        clock.Advance(20000000u);
        PlayerLoop();
        bool succeeded = false;
        while (const int32_t id = assets.PollCompleted(succeeded))
        {
            EXPECT_TRUE(succeeded) << id;
            ++completed;
        }
    }
    ASSERT_EQ(completed, 2);
    auto text = [](const char* value) { return Korlex::NewStringFromUtf8(value); };
    VelmoEngine::GameObject* heroObject = Api::GetGameObject(text("bundles/heroes"), text("Hero"));
    ASSERT_NE(heroObject, nullptr);
    EXPECT_EQ(ScriptingObjectGetNativePtr(heroObject), assets.GetAsset("bundles/heroes", "Hero"));
    EXPECT_EQ(Api::GetAsset(text("bundles/heroes"), text("Hero")), heroObject) << "one wrapper per object";
    // Text assets have no script class: scripts read them as texts.
    EXPECT_EQ(Api::GetAsset(text("bundles/base"), text("Greeting")), nullptr);
    EXPECT_EQ(Api::GetGameObject(text("bundles/base"), text("Greeting")), nullptr)
        << "a text is no game object";
    EXPECT_EQ(Korlex::ToUtf8(Api::GetTextAsset(text("bundles/base"), text("Greeting"))),
              GameContentGreeting());
    EXPECT_EQ(Api::GetAsset(text("bundles/base"), text("Numbers")), nullptr) << "not loaded";
    assets.Release(hero);
    assets.Release(greeting);
}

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
    const bool contentWritten =
        !WriteGameContent(std::string(folder) + "/StreamingAssets", GameContentOptions()).empty();
    ShutdownDataWriterEngine();
    ASSERT_TRUE(written);
    ASSERT_TRUE(contentWritten);
    std::filesystem::create_directories(std::string(folder) + "/Lua");
    std::filesystem::create_directories(std::string(folder) + "/StreamingAssets");
    std::ofstream(std::string(folder) + "/Lua/GameMain.lua") << kGameMain;
    std::ofstream(std::string(folder) + "/StreamingAssets/" + VelmoGame::Contract::Config::kFileName)
        << "{\"" << VelmoGame::Contract::Config::kDebugScriptsKey << "\": true, \""
        << VelmoGame::Contract::Config::kScriptFolderKey << "\": \"Lua\", \""
        << VelmoGame::Contract::Config::kLogKey << "\": \"true\", \""
        << VelmoGame::Contract::Config::kFpsDisplayKey << "\": true}";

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
        EXPECT_EQ(ApplicationServices::GetSleepTimeout(), -1);
        CheckBehaviourSingleton();
        CheckScreenshotRoutine(folder, clock);
        CheckFetchCoroutine(folder, clock);
        CheckAssetObjects(clock);
    }
    SetLogCallback(previous);
    ShutdownPlayerForTest();
    EXPECT_EQ(VelmoGame::MonoSingleton<VelmoGame::FrameRateDisplay>::Instance(), nullptr)
        << "no behaviour singleton once the application began to quit";
    VelmoGame::MonoSingletonBase::SetAvailable(true);
    SetBatchmode(savedBatchmode);
    std::filesystem::remove_all(folder);
}
} // namespace
