// The player booted without graphics from writer-made player data, as a batch run starts it: early
// managers, the device-less graphics device, the managers' assets, "level0" loaded on the loading
// thread while loading frames run, behaviours called by the player loop, and the shut-down in order.
// Each test takes the shared test start-up down first and brings it back afterwards, so that the
// player's own start-up runs from nothing.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Engine/EngineMessages.h"
#include "Runtime/Engine/PlayerStartup.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/Misc/ApplicationServices.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Resources/DefaultResourcesManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystemHandler.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace PlayerBootTestsInternals
{
enum : int32_t
{
    kClassIDBootBehaviour = 954101,
};

// What the scene's behaviours and the shut-down callbacks did, in order where order matters.
struct BootJournal
{
    int awake = 0;
    int enabled = 0;
    int update = 0;
    int fixedUpdate = 0;
    int lateUpdate = 0;
    int quit = 0;
    std::vector<bool> focus;
    std::vector<std::string> shutdown;
    // Whether the animation module's interface was there when the class initialiser ran.
    bool animationSeenByClassInitializer = false;
};
BootJournal gJournal;

class BootBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(BootBehaviour, Behaviour)
  public:
    BootBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Behaviour::AwakeFromLoad(mode);
        ++gJournal.awake;
    }
    void AddToManager() override
    {
        ++gJournal.enabled;
        GetBehaviourManager().AddBehaviour(m_UpdateNode, kDefaultExecutionOrder);
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, kDefaultExecutionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, kDefaultExecutionOrder);
    }
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
    }
    void Update() override { ++gJournal.update; }
    void FixedUpdate() override { ++gJournal.fixedUpdate; }
    void LateUpdate() override { ++gJournal.lateUpdate; }

    static void InitializeClass()
    {
        gJournal.animationSeenByClassInitializer = GetIAnimation() != nullptr;
        GetMessageHandler().RegisterCallback(TypeOf<BootBehaviour>(), kOnApplicationQuit,
                                             [](Component*, int, MessageData&) {
                                                 ++gJournal.quit;
                                                 gJournal.shutdown.push_back("OnApplicationQuit");
                                             },
                                             nullptr);
        GetMessageHandler().RegisterCallback(
            TypeOf<BootBehaviour>(), kOnApplicationFocus,
            [](Component*, int, MessageData& data) { gJournal.focus.push_back(data.GetBool()); },
            kOnApplicationFocus.parameterType);
    }

  private:
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
};
} // namespace PlayerBootTestsInternals

using namespace PlayerBootTestsInternals;
VELMO_DEFINE_OBJECT_RECORD(BootBehaviour);

namespace PlayerBootTestsInternals
{
void RegisterBootClasses(TypeRegistry& registry)
{
    RuntimeTypeDescriptor descriptor =
        MakeObjectTypeDescriptor<BootBehaviour>(TypeOf<Behaviour>(), "BootBehaviour", "", kClassIDBootBehaviour, false, false);
    descriptor.initialize = &BootBehaviour::InitializeClass;
    registry.RegisterRuntimeType(descriptor);
}

// The player's own start-up registers the test class as a module's type, and a module that publishes an
// animation interface (an address that is never dereferenced).
int gAnimationModuleStandIn = 0;
const bool gBootClassesAdded = [] {
    AddModuleTypeRegistration([] { RegisterBootClasses(GetTypeRegistry()); });
    AddStaticModuleRegistration([] { SetIAnimation(reinterpret_cast<IAnimation*>(&gAnimationModuleStandIn)); });
    return true;
}();

// One behaviour on every root of the scene; children get none.
void AddBehaviourToRoots(GameObject& gameObject, std::vector<Component*>& added)
{
    if (std::string(gameObject.GetName()).rfind("Root", 0) != 0)
        return;
    added.push_back(static_cast<Component*>(
        Object::CreateObjectOfType(TypeOf<BootBehaviour>(), TypeOf<BootBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault)));
}

// The recording callbacks of the shut-down arrays.
void RecordPlayerShutdown()
{
    gJournal.shutdown.push_back("playerShutdown");
}
void RecordReleaseCaches()
{
    gJournal.shutdown.push_back("shutdownReleaseCaches");
}
void RecordFinal()
{
    gJournal.shutdown.push_back("shutdownFinal");
}

constexpr uint64_t kFrameNanoseconds = 1000000000ull / 45;
constexpr float kFixedDeltaTime = 0.02f;
constexpr int kRoots = 3;

class PlayerBootTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gJournal = BootJournal();
        char folder[] = "/tmp/velmo-boot-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        // The shared start-up makes way for the player's own, with the files it read closed as the
        // player's shut-down closes them.
        GetAsyncReadManager().CloseAllCachedFiles();
        ShutdownDataWriterEngine();
        m_SavedBatchmode = IsBatchmode();
        SetBatchmode(true);
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.playerShutdown.Register(&RecordPlayerShutdown);
        callbacks.shutdownReleaseCaches.Register(&RecordReleaseCaches);
        callbacks.shutdownFinal.Register(&RecordFinal);
    }

    void TearDown() override
    {
        ShutDown();
        SetIAnimation(nullptr); // the stand-in module "unloads" with the player
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.playerShutdown.Unregister(&RecordPlayerShutdown);
        callbacks.shutdownReleaseCaches.Unregister(&RecordReleaseCaches);
        callbacks.shutdownFinal.Unregister(&RecordFinal);
        SetBatchmode(m_SavedBatchmode);
        ResetPlayerStateForTests();
        InitializeDataWriterEngine();
        std::filesystem::remove_all(m_Folder);
    }

    void WriteData(PlayerDataOptions options)
    {
        options.sceneRootCount = kRoots;
        options.fixedDeltaTime = kFixedDeltaTime;
        options.addComponents = &AddBehaviourToRoots;
        InitializeDataWriterEngine(&RegisterBootClasses);
        ASSERT_TRUE(WritePlayerData(m_Folder.c_str(), options));
        ShutdownDataWriterEngine();
    }

    // The start-up stages up to the graphics; the number of stages that succeeded (3: all).
    int Boot()
    {
        InitRuntimeSupport();
        if (!PlayerInitEngineNoGraphics(m_Folder.c_str(), m_Folder.c_str()))
            return 0;
        if (InitializeGfxDevice() == nullptr)
            return 1;
        if (!PlayerInitEngineGraphics(false))
            return 2;
        return 3;
    }

    void ShutDown()
    {
        if (!PlayerCleanup(true))
            PlayerAbortStartup();
        DestroyGfxDevice();
        PlayerShutdownRuntime();
    }

    // Loading frames until the operation is done: preload integration, then a loading frame. The first
    // frame starts the loading thread; the frames wait for its half of the work (an event, not a time),
    // and integration then finishes within a few frames.
    static int RunLoadingFrames(LoadSceneOperation& operation)
    {
        GetPreloadManager().IntegratePerFrame();
        RenderLoadingFrame(false);
        int frames = 1;
        while (operation.GetState() < kPreloadOperationPerformed)
            std::this_thread::yield();
        for (; !operation.IsDone() && frames < 100; ++frames)
        {
            GetPreloadManager().IntegratePerFrame();
            RenderLoadingFrame(false);
        }
        return frames;
    }

    std::string m_Folder;
    bool m_SavedBatchmode = false;
};

TEST_F(PlayerBootTest, BootsFromPlayerDataRunsFramesAndShutsDownInOrder)
{
    WriteData(PlayerDataOptions());
    VirtualClock clock;
    ScopedClock scopedClock(clock);
    LogCapture log(LogCapture::kCaptureConsole);
    // A handler the platform mounts before the engine starts ("res:") stays mounted.
    InitRuntimeSupport();
    MemoryFileSystemHandler resources("res:/");
    ASSERT_TRUE(GetFileSystem().MountHandler(&resources));

    ASSERT_EQ(3, Boot()) << log.ConsoleText() << log.Messages();
    EXPECT_TRUE(IsEngineInitialized());
    EXPECT_EQ(&resources, GetFileSystem().GetHandlerForPath("res:/anything"));
    GetFileSystem().UnmountHandler(&resources);
    EXPECT_TRUE(gJournal.animationSeenByClassInitializer) << "class initialisers run after the modules";
    for (int slot : {kManagerSlotPlayerSettings, kManagerSlotInputManager, kManagerSlotBuildSettings,
                     kManagerSlotGraphicsSettings, kManagerSlotQualitySettings, kManagerSlotTimeManager,
                     kManagerSlotDelayedCallManager, kManagerSlotResourceManager,
                     kManagerSlotRuntimeInitializeOnLoadManager})
        EXPECT_TRUE(GameManagerTable::HasManager(slot)) << slot;
    EXPECT_EQ(kGfxRendererNull, GetGfxDevice().GetRenderer());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Initialize engine version: "));
    // The built-in table reads the data folder's default resources through the start-up's remap.
    Object* soft = GetDefaultResourcesManager()->GetResource(kClassIDTexture2D, "Soft.psd");
    ASSERT_NE(nullptr, soft);
    EXPECT_STREQ("Soft.psd", static_cast<NamedObject*>(soft)->GetName());
    // A script's quit reaches the frame step through the input manager's stop and quit requests.
    ApplicationServices::Quit();
    EXPECT_TRUE(GetInputManager().IsQuitRequested());
    EXPECT_TRUE(GetInputManager().IsStopRequested());
    GetInputManager().CancelQuit();

    LoadSceneOperation* operation = LoadFirstScene(true);
    ASSERT_NE(nullptr, operation);
    EXPECT_GT(RunLoadingFrames(*operation), 0);
    ASSERT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_FALSE(DidFirstSceneFail());
    RuntimeScene* scene = GetSceneManager()->GetActiveScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(kRoots, gJournal.awake);
    EXPECT_EQ(kRoots, gJournal.enabled);

    // Frames of the batch road: no rendering, a virtual clock stepping 1/45 s per frame. The first frame
    // after the time reset has delta 0 and one fixed step; later ones owe the steps the elapsed time
    // covers.
    SetRenderingEnabled(false);
    const int frames = 60;
    for (int frame = 0; frame < frames; ++frame)
    {
        if (frame > 0)
            clock.Advance(kFrameNanoseconds);
        PlayerLoop();
    }
    const double elapsed = static_cast<double>(kFrameNanoseconds) * (frames - 1) / 1e9;
    const int predictedFixedSteps = 1 + static_cast<int>(std::floor(elapsed / static_cast<double>(kFixedDeltaTime)));
    EXPECT_EQ(kRoots * frames, gJournal.update);
    EXPECT_EQ(kRoots * frames, gJournal.lateUpdate);
    EXPECT_EQ(kRoots * predictedFixedSteps, gJournal.fixedUpdate);
    EXPECT_EQ(frames, GetTimeManager().GetFrameCount());

    // A pause does not turn into game time: the first frame after resuming counts from the resume.
    SetPlayerPause(2);
    clock.Advance(10ull * 1000000000ull);
    SetPlayerPause(0);
    clock.Advance(kFrameNanoseconds);
    PlayerLoop();
    EXPECT_NEAR(static_cast<double>(kFrameNanoseconds) / 1e9, GetTimeManager().GetDeltaTime(), 1e-6);

    // A rendered frame gives shaders the frame's clock: "_Time" is (t/20, t, 2t, 3t) for the time since the
    // level was loaded.
    SetRenderingEnabled(true);
    clock.Advance(kFrameNanoseconds);
    PlayerLoop();
    SetRenderingEnabled(false);
    int timeVector = -1;
    ASSERT_TRUE(FindBuiltinVector("_Time", &timeVector));
    const float* shaderTime = GetGfxDevice().GetBuiltinState().vectors[timeVector];
    const double sinceLoad = GetTimeManager().GetTimeSinceLevelLoad();
    EXPECT_GT(sinceLoad, 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(sinceLoad / 20.0), shaderTime[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(sinceLoad), shaderTime[1]);
    EXPECT_FLOAT_EQ(static_cast<float>(3.0 * sinceLoad), shaderTime[3]);

    // Losing focus resets the input and tells the scene.
    InputManager& input = GetInputManager();
    const int key = InputManager::KeyNameToCode("a");
    input.SetKeyState(key, true);
    ASSERT_TRUE(input.GetKey(key));
    SetPlayerFocus(false);
    EXPECT_FALSE(input.GetKey(key));
    EXPECT_EQ(std::vector<bool>(kRoots, false), gJournal.focus);

    // Shut-down: array 33 first, then the quit message to the scene, then the module clean-ups.
    ASSERT_TRUE(PlayerCleanup(true));
    std::vector<std::string> expected = {"playerShutdown"};
    expected.insert(expected.end(), kRoots, "OnApplicationQuit");
    expected.insert(expected.end(), {"shutdownReleaseCaches", "shutdownFinal"});
    EXPECT_EQ(expected, gJournal.shutdown);
    EXPECT_FALSE(IsEngineInitialized());
    EXPECT_FALSE(IsPlayerLoopEnabled());
    EXPECT_EQ(0u, GetObjectIDMap().GetCount()) << "every object is gone, the player settings included";
    EXPECT_FALSE(GameManagerTable::HasManager(kManagerSlotPlayerSettings));

    // A second clean-up does nothing.
    EXPECT_FALSE(PlayerCleanup(true));
    EXPECT_EQ(expected, gJournal.shutdown);
}

TEST_F(PlayerBootTest, StartUpFailuresReportTheirMessageAndStop)
{
    struct Row
    {
        const char* name;
        PlayerDataOptions options;
        int stagesDone;
        const char* console;
    } rows[] = {
        {"missing player settings", [] { PlayerDataOptions o; o.omittedManagerSlot = kManagerSlotPlayerSettings; return o; }(),
         0, "Failed to load PlayerSettings (internal index #0)."},
        {"input slot of another class", [] { PlayerDataOptions o; o.wrongClassManagerSlot = kManagerSlotInputManager; return o; }(),
         0, "Failed to load InputManager (internal index #1)."},
        {"missing preload data", [] { PlayerDataOptions o; o.omitPreloadData = true; return o; }(), 2,
         "PreloadData is missing. It should always be there.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        WriteData(row.options);
        LogCapture log(LogCapture::kCaptureConsole);
        EXPECT_EQ(row.stagesDone, Boot());
        EXPECT_NE(std::string::npos, log.ConsoleText().find(row.console)) << log.ConsoleText();
        EXPECT_FALSE(IsEngineInitialized() && row.stagesDone == 0);
        ShutDown();
    }
}

TEST_F(PlayerBootTest, AMissingFirstSceneIsAnErrorThatTheBatchRunReports)
{
    PlayerDataOptions options;
    options.omitFirstScene = true;
    WriteData(options);
    ASSERT_EQ(3, Boot());
    LogCapture log;
    EXPECT_EQ(nullptr, LoadFirstScene(false));
    EXPECT_TRUE(DidFirstSceneFail());
    EXPECT_EQ(1, log.Count(kFirstSceneNotFound));
    EXPECT_EQ(0, gJournal.awake);
}
} // namespace PlayerBootTestsInternals

namespace PlayerBootTestsInternals
{
TEST_F(PlayerBootTest, ResetStopsTheLoadingThreadAndDropsTheScenesBeingLoaded)
{
    WriteData(PlayerDataOptions());
    ASSERT_EQ(3, Boot());
    LoadSceneOperation* operation = LoadFirstScene(true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().IntegratePerFrame();
    while (operation->GetState() < kPreloadOperationPerformed)
        std::this_thread::yield();
    EXPECT_TRUE(GetPreloadManager().IsLoadingThreadRunning());
    const int scenesWhileLoading = GetSceneManager()->GetSceneCount();

    PlayerReset();
    EXPECT_FALSE(GetPreloadManager().IsLoadingThreadRunning());
    EXPECT_EQ(scenesWhileLoading - 1, GetSceneManager()->GetSceneCount());
    operation->Release();
}
} // namespace PlayerBootTestsInternals
