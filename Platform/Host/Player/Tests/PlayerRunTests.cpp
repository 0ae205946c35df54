// The player run in-process, as velmo-player runs it: writer-made player data, the headless host with a
// virtual clock and scripted input, the application shell and the engine wired together. A recording
// behaviour on the scene's roots notes what scripts would see: frames, the simulated mouse, and the
// focus, pause and quit messages in their order.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/Host/Player/PlayerMain.h"
#include "Platform/Host/Player/PlayerWiring.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "PlatformDependent/rUdevoRuzuza/EngineLifecycle.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

namespace PlayerRunTestsInternals
{
enum : int32_t
{
    kClassIDRunRecorder = 955001,
};

// One entry per event, in order: "focus:0", "pause:1", "quit", "lowmemory", "shutdown".
struct RunJournal
{
    std::vector<std::string> events;
    int updates = 0;
    // Per frame (update of the first recorder): the active touches, mouse button 0 and the mouse position.
    std::vector<int> touches;
    std::vector<bool> mouseButton;
    std::vector<Vector2f> mousePosition;
};
RunJournal gJournal;
RunJournal* gRecordingJournal = &gJournal;

class RunRecorder : public Behaviour
{
    VELMO_DECLARE_OBJECT(RunRecorder, Behaviour)
  public:
    RunRecorder(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, kDefaultExecutionOrder); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_UpdateNode); }
    void Update() override
    {
        // Only the first root records the frame's input, once per frame.
        if (std::string(GetGameObject().GetName()) != "Root0")
            return;
        ++gJournal.updates;
        InputManager& input = GetInputManager();
        gJournal.touches.push_back(GetActiveTouchCount());
        gJournal.mouseButton.push_back(input.GetMouseButton(0));
        gJournal.mousePosition.push_back(input.GetMousePosition());
    }

    static void Record(const char* what, Component* component)
    {
        if (std::string(component->GetGameObject().GetName()) == "Root0")
            gJournal.events.push_back(what);
    }

    static void InitializeClass()
    {
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterCallback(TypeOf<RunRecorder>(), kOnApplicationQuit,
                                 [](Component* c, int, MessageData&) { Record("quit", c); }, nullptr);
        handler.RegisterCallback(
            TypeOf<RunRecorder>(), kOnApplicationFocus,
            [](Component* c, int, MessageData& data) { Record(data.GetBool() ? "focus:1" : "focus:0", c); },
            kOnApplicationFocus.parameterType);
        handler.RegisterCallback(
            TypeOf<RunRecorder>(), kOnApplicationPause,
            [](Component* c, int, MessageData& data) { Record(data.GetBool() ? "pause:1" : "pause:0", c); },
            kOnApplicationPause.parameterType);
    }

  private:
    BehaviourListNode m_UpdateNode{this};
};
} // namespace PlayerRunTestsInternals

using namespace PlayerRunTestsInternals;
VELMO_DEFINE_OBJECT_RECORD(RunRecorder);

namespace PlayerRunTestsInternals
{
void RegisterRunClasses(TypeRegistry& registry)
{
    RuntimeTypeDescriptor descriptor = MakeObjectTypeDescriptor<RunRecorder>(TypeOf<Behaviour>(), "RunRecorder", "",
                                                                            kClassIDRunRecorder, false, false);
    descriptor.initialize = &RunRecorder::InitializeClass;
    registry.RegisterRuntimeType(descriptor);
}

// The player's own start-up registers the test class as a module's type.
const bool gRunClassesAdded = [] {
    AddModuleTypeRegistration([] { RegisterRunClasses(GetTypeRegistry()); });
    return true;
}();

void AddRecorderToRoots(GameObject& gameObject, std::vector<Component*>& added)
{
    if (std::string(gameObject.GetName()).rfind("Root", 0) != 0)
        return;
    added.push_back(static_cast<Component*>(Object::CreateObjectOfType(
        TypeOf<RunRecorder>(), TypeOf<RunRecorder>(), 0, kMemBaseObject, kCreateObjectDefault)));
}

void RecordLowMemory()
{
    gJournal.events.push_back("lowmemory");
}

void RecordShutdown()
{
    gJournal.events.push_back("shutdown");
}

class PlayerRunTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gJournal = RunJournal();
        char folder[] = "/tmp/velmo-run-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        std::filesystem::create_directories(m_Folder + "/Data");
        std::filesystem::create_directories(m_Folder + "/Resources");
        PlayerDataOptions options;
        options.sceneRootCount = 2;
        options.addComponents = &AddRecorderToRoots;
        InitializeDataWriterEngine(&RegisterRunClasses);
        ASSERT_TRUE(WritePlayerData((m_Folder + "/Data").c_str(), options));
        ShutdownDataWriterEngine();
        GlobalCallbacks::Get().lowMemory.Register(&RecordLowMemory);
        GlobalCallbacks::Get().playerShutdown.Register(&RecordShutdown);
    }

    void TearDown() override
    {
        GlobalCallbacks::Get().lowMemory.Unregister(&RecordLowMemory);
        GlobalCallbacks::Get().playerShutdown.Unregister(&RecordShutdown);
        ResetPlayerStateForTests();
        std::filesystem::remove_all(m_Folder);
    }

    // Runs the player in batch mode for the frames, with the script's lines as its input.
    int Run(int frames, const std::string& script = std::string())
    {
        std::vector<std::string> arguments = {"velmo-player", "-batchmode", "-frames", std::to_string(frames)};
        if (!script.empty())
        {
            const std::string path = m_Folder + "/input.script";
            std::ofstream(path) << script;
            arguments.push_back("-input-script");
            arguments.push_back(path);
        }
        arguments.push_back(m_Folder);
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        return RunPlayer(static_cast<int>(arguments.size()), argv.data());
    }

    std::string m_Folder;
};

TEST_F(PlayerRunTest, BatchRunPlaysItsFramesAndReportsThem)
{
    ASSERT_EQ(0, Run(20));
    EXPECT_GE(gJournal.updates, 20);
    const RunReport& report = GetRunReport();
    ASSERT_TRUE(report.taken);
    EXPECT_EQ(1, report.scenesLoaded);
    EXPECT_EQ("Main", report.activeScene);
    EXPECT_EQ(gJournal.updates, report.frames);
    EXPECT_GT(report.objectsAlive, 0u);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers the allocator reports its address range as an error (they map memory above the
    // range the allocator tracks).
    EXPECT_EQ(0, report.errors);
#endif
    // The run ends with the player's clean-up: the shut-down callbacks, then the quit message.
    ASSERT_GE(gJournal.events.size(), 2u);
    EXPECT_EQ("shutdown", gJournal.events[gJournal.events.size() - 2]);
    EXPECT_EQ("quit", gJournal.events.back());
}

TEST_F(PlayerRunTest, ScriptedTouchesReachThePoolAndTheSimulatedMouse)
{
    ASSERT_EQ(0, Run(12, "frame 4 touch-begin 1 100 200\n"
                         "frame 6 touch-move 1 110 210\n"
                         "frame 8 touch-end 1 110 210\n"));
    ASSERT_GE(gJournal.touches.size(), 10u);
    // Frames are counted from the first loop frame: find the frames with a finger down.
    int firstDown = -1;
    int lastDown = -1;
    for (size_t i = 0; i < gJournal.mouseButton.size(); ++i)
        if (gJournal.mouseButton[i])
        {
            if (firstDown < 0)
                firstDown = static_cast<int>(i);
            lastDown = static_cast<int>(i);
        }
    ASSERT_GE(firstDown, 0) << "the finger pressed mouse button 0";
    EXPECT_EQ(1, gJournal.touches[static_cast<size_t>(firstDown)]);
    EXPECT_EQ(4, lastDown - firstDown + 1) << "down from the begin to the frame before the end";
    EXPECT_FALSE(gJournal.mouseButton.back());
    // The simulated mouse follows the finger in screen pixels (origin at the bottom left of the 750 high
    // screen): x 100 then 110.
    EXPECT_FLOAT_EQ(100.0f, gJournal.mousePosition[static_cast<size_t>(firstDown)].x);
    EXPECT_FLOAT_EQ(750.0f - 200.0f, gJournal.mousePosition[static_cast<size_t>(firstDown)].y);
    EXPECT_FLOAT_EQ(110.0f, gJournal.mousePosition[static_cast<size_t>(lastDown)].x);
}

TEST_F(PlayerRunTest, ResignAndBecomeActivePauseAndResumeWithTheirMessagesInOrder)
{
    ASSERT_EQ(0, Run(20, "frame 5 resign-active\nframe 9 become-active\n"));
    std::vector<std::string> lifecycle;
    for (const std::string& event : gJournal.events)
        if (event.rfind("focus", 0) == 0 || event.rfind("pause", 0) == 0)
            lifecycle.push_back(event);
    // Activation gives focus; resigning takes it, the pause message goes out in one more frame before the
    // pause; becoming active resumes, gives focus, and the resume message arrives in the next frame.
    const std::vector<std::string> expected = {"focus:1", "focus:0", "pause:1", "focus:1", "pause:0"};
    EXPECT_EQ(expected, lifecycle);
    EXPECT_FALSE(IsPlayerPaused());
}

TEST_F(PlayerRunTest, MemoryWarningReachesTheLowMemoryCallbacks)
{
    ASSERT_EQ(0, Run(8, "frame 3 memory-warning\n"));
    EXPECT_NE(std::find(gJournal.events.begin(), gJournal.events.end(), "lowmemory"), gJournal.events.end());
}

TEST_F(PlayerRunTest, QuitEndsTheRunEarlyAndShutsDownInOrder)
{
    ASSERT_EQ(0, Run(100, "frame 6 quit\n"));
    EXPECT_LT(gJournal.updates, 20);
    ASSERT_GE(gJournal.events.size(), 2u);
    EXPECT_EQ("shutdown", gJournal.events[gJournal.events.size() - 2]);
    EXPECT_EQ("quit", gJournal.events.back());
    EXPECT_EQ(1, std::count(gJournal.events.begin(), gJournal.events.end(), "quit")) << "one clean-up only";
}

TEST_F(PlayerRunTest, MissingBootConfigWarnsAndDefaultsApply)
{
    std::filesystem::remove(m_Folder + "/Data/boot.config");
    LogCapture log(LogCapture::kCaptureConsole);
    ASSERT_EQ(0, Run(5));
    EXPECT_NE(std::string::npos, log.Messages().find("no boot config - using default values"));
    EXPECT_GE(gJournal.updates, 5);
}

TEST_F(PlayerRunTest, MissingDataFolderOrFirstSceneEndsWithStatusOne)
{
    const std::string folder = m_Folder;
    m_Folder = folder + "/nowhere";
    EXPECT_EQ(1, Run(5));
    m_Folder = folder;
    std::filesystem::remove(m_Folder + "/Data/level0");
    EXPECT_EQ(1, Run(5)) << "a batch run whose first scene is missing fails";
}
} // namespace PlayerRunTestsInternals

namespace PlayerRunTestsInternals
{
// Unreadable player data: start-up prints its line and ends the process with status 1, with the
// batch-deletion thread already started (the end must not wait for it).
TEST_F(PlayerRunTest, UnreadableManagersEndTheProcessWithTheirLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::ofstream(m_Folder + "/Data/globalgamemanagers", std::ios::trunc) << "not a serialized file";
    EXPECT_EXIT(Run(5), ::testing::ExitedWithCode(1), "");
}
} // namespace PlayerRunTestsInternals

namespace PlayerRunTestsInternals
{
// The player starts the managed runtime: the engine's classes are registered in their image.
TEST_F(PlayerRunTest, ThePlayerStartsWithTheManagedRuntime)
{
    ASSERT_EQ(0, Run(3));
    EXPECT_TRUE(IsManagedRuntimeReady());
    EXPECT_NE(nullptr, Korlex::FindClass(Korlex::FindImage("VelmoEngine.dll"), "VelmoEngine", "GameObject"));
}

// A runtime that cannot start is reported and ends the process with status 1: here another class already
// holds the name of one of the engine's classes in its image.
TEST_F(PlayerRunTest, AManagedRuntimeThatCannotStartEndsTheProcessWithItsLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static Korlex::Class impostor{.name = "GameObject", .nameSpace = "VelmoEngine", .parent = &Korlex::gObjectClass};
    // The start-up's own exit runs; its line is copied to the error stream, where the death test reads.
    static FatalStartupExitFunction realExit = nullptr;
    auto start = [this] {
        realExit = SetFatalStartupExitFunction([](const char* message) {
            std::fprintf(stderr, "%s\n", message);
            realExit(message);
        });
        Korlex::RegisterClass(Korlex::RegisterImage("VelmoEngine.CoreModule.dll"), &impostor);
        Run(3);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "Korlex intialization failed");
}
} // namespace PlayerRunTestsInternals
