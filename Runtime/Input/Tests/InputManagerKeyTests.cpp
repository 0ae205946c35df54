// Key state per frame: what the input step's key changes leave in the held, down and up sets, and what
// the end of the frame clears.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace InputManagerKeyTests
{
constexpr int kA = 97;

TEST_F(InputManagerTest, ClassThirteenIsCreatedByThePlayerLibraryAndFillsSlotOne)
{
    const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByClassID(kClassIDInputManager);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(13, kClassIDInputManager);
    EXPECT_STREQ("InputManager", type->className);
    EXPECT_NE(nullptr, type->factory);
    EXPECT_STREQ("InputManager", GameManagerTable::GetSlotClassName(kManagerSlotInputManager));
    EXPECT_EQ(input, &GetInputManager());
}

struct KeyFrame
{
    std::vector<std::pair<int, bool>> changes;
    bool held;
    bool down;
    bool up;
};

struct KeySequence
{
    const char* name;
    std::vector<KeyFrame> frames;
};

TEST_F(InputManagerTest, KeySequencesGiveHeldDownAndUpPerFrame)
{
    const KeySequence sequences[] = {
        {"press, hold, release",
         {{{{kA, true}}, true, true, false},
          {{}, true, false, false},
          {{{kA, false}}, false, false, true},
          {{}, false, false, false}}},
        {"press and release within one frame",
         {{{{kA, true}, {kA, false}}, false, true, true}, {{}, false, false, false}}},
        {"release and press again within one frame",
         {{{{kA, true}}, true, true, false},
          {{{kA, false}, {kA, true}}, true, true, true},
          {{}, true, false, false}}},
        {"pressing a held key again is no new press",
         {{{{kA, true}}, true, true, false}, {{{kA, true}}, true, false, false}}},
        {"releasing a key that is not held is no release", {{{{kA, false}}, false, false, false}}},
        {"press, release, press in one frame",
         {{{{kA, true}, {kA, false}, {kA, true}}, true, true, true}, {{}, true, false, false}}},
    };
    for (const KeySequence& sequence : sequences)
    {
        input->ResetInputState();
        for (size_t frame = 0; frame < sequence.frames.size(); ++frame)
        {
            const KeyFrame& expected = sequence.frames[frame];
            for (const auto& [code, pressed] : expected.changes)
                input->SetKeyState(code, pressed);
            SCOPED_TRACE(testing::Message() << sequence.name << ", frame " << frame);
            EXPECT_EQ(expected.held, input->IsKeyHeld(kA));
            EXPECT_EQ(expected.down, input->GetKeyDown(kA));
            EXPECT_EQ(expected.up, input->GetKeyUp(kA));
            // GetKey: held or went down this frame.
            EXPECT_EQ(expected.held || expected.down, input->GetKey(kA));
            EXPECT_EQ(expected.held || expected.down, input->GetKey("a"));
            EXPECT_EQ(expected.held || expected.down, input->GetAnyKey());
            EXPECT_EQ(expected.down, input->GetAnyKeyDown());
            input->EndFrame();
        }
    }
}

TEST_F(InputManagerTest, CodesOutsideTheKeyRangeChangeNothing)
{
    ApplyKeys({{669, true}, {1, true}});
    uint32_t held[kKeyWordCount], down[kKeyWordCount], up[kKeyWordCount];
    std::memcpy(held, input->GetHeldKeys(), sizeof(held));
    std::memcpy(down, input->GetDownKeys(), sizeof(down));
    std::memcpy(up, input->GetUpKeys(), sizeof(up));

    // 0 names no key; the rest lie outside the sets (670 would be the first bit past them).
    for (int code : {0, -1, 670, 671, 672, 1000, INT_MAX, INT_MIN})
    {
        input->SetKeyState(code, true);
        input->SetKeyState(code, false);
        SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code)) << code;
        EXPECT_FALSE(input->GetKeyDown(code)) << code;
        EXPECT_FALSE(input->GetKeyUp(code)) << code;
    }
    EXPECT_EQ(0, std::memcmp(held, input->GetHeldKeys(), sizeof(held)));
    EXPECT_EQ(0, std::memcmp(down, input->GetDownKeys(), sizeof(down)));
    EXPECT_EQ(0, std::memcmp(up, input->GetUpKeys(), sizeof(up)));
    // The edges of the range are real keys, in the last bit of word 20 and bit 1 of word 0.
    EXPECT_TRUE(input->GetKey(669));
    EXPECT_EQ(1u << (669 % 32), input->GetHeldKeys()[20]);
    EXPECT_EQ(2u, input->GetHeldKeys()[0]);
}

TEST_F(InputManagerTest, KeyNamesAndMouseButtonsReadTheSameBits)
{
    SetKeyState(KeyNameToCode("left shift"), true);
    EXPECT_TRUE(input->GetKey("left shift"));
    EXPECT_TRUE(input->GetKeyDown(304));
    // Empty and unknown names answer false.
    EXPECT_FALSE(input->GetKey(""));
    EXPECT_FALSE(input->GetKey("Left Shift"));

    input->SetKeyState(323, true);
    input->SetKeyState(329, true);
    EXPECT_TRUE(input->GetMouseButton(0));
    EXPECT_TRUE(input->GetMouseButtonDown(6));
    EXPECT_TRUE(input->GetKey("mouse 0"));
    for (int button : {-1, 7, 100})
        EXPECT_FALSE(input->GetMouseButton(button)) << button;
    input->EndFrame();
    input->SetKeyState(323, false);
    EXPECT_TRUE(input->GetMouseButtonUp(0));
    EXPECT_FALSE(input->GetMouseButton(0));
    EXPECT_TRUE(input->GetMouseButton(6));
}

TEST_F(InputManagerTest, EndFrameClearsThePerFrameStateOnly)
{
    ApplyKeys({{kA, true}, {98, true}, {98, false}});
    input->SetMousePosition(Vector2f(10, 20));
    input->SetMouseDelta(Vector2f(1, 2));
    input->SetMouseScrollDelta(Vector2f(0, 3));
    input->SetInputString("ab");
    input->SetCompositionString("ime");

    input->EndFrame();
    EXPECT_TRUE(input->GetKey(kA));
    EXPECT_FALSE(input->GetKeyDown(kA));
    EXPECT_FALSE(input->GetKeyUp(98));
    EXPECT_FALSE(input->GetAnyKeyDown());
    EXPECT_EQ(Vector2f(10, 20), input->GetMousePosition());
    EXPECT_EQ(Vector2f::zero, input->GetMouseDelta());
    EXPECT_EQ(Vector2f::zero, input->GetMouseScrollDelta());
    EXPECT_TRUE(input->GetInputString().empty());
    EXPECT_EQ("ime", input->GetCompositionString().view());
}

TEST_F(InputManagerTest, ResetInputStateClearsKeysDeltasTextAndAxesAndCallsTheHook)
{
    static int hookCalls;
    hookCalls = 0;
    SetInputResetHook([] { ++hookCalls; });
    InputAxis axis = MakeAxis("Horizontal", kInputAxisKeyOrButton, kA);
    axis.sensitivity = 10;
    input->AddAxis(axis);
    ApplyKeys({{kA, true}, {98, true}, {98, false}});
    input->UpdateAxes(0.05f);
    ASSERT_NE(0.0f, input->GetAxis("Horizontal"));
    input->SetMouseDelta(Vector2f(1, 2));
    input->SetMouseScrollDelta(Vector2f(0, 3));
    input->SetMousePosition(Vector2f(5, 6));
    input->SetInputString("x");
    EXPECT_FALSE(input->IsResetRequested());

    ResetInputState();
    EXPECT_FALSE(input->GetAnyKey());
    EXPECT_FALSE(input->GetKeyUp(98));
    EXPECT_EQ(0.0f, input->GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));
    EXPECT_EQ(Vector2f::zero, input->GetMouseDelta());
    EXPECT_EQ(Vector2f::zero, input->GetMouseScrollDelta());
    EXPECT_EQ(Vector2f(5, 6), input->GetMousePosition());
    EXPECT_TRUE(input->GetInputString().empty());
    EXPECT_TRUE(input->IsResetRequested());
    EXPECT_EQ(1, hookCalls);
    input->ClearResetRequest();
    EXPECT_FALSE(input->IsResetRequested());
}

TEST_F(InputManagerTest, QuitStopAndCancelRequests)
{
    typedef void (*Request)(InputManager&);
    const Request quit = [](InputManager& manager) { manager.Quit(); };
    const Request unload = [](InputManager& manager) { manager.Unload(); };
    const Request cancel = [](InputManager& manager) { manager.CancelQuit(); };
    const struct
    {
        Request first;
        Request second;
        bool quit;
        bool stop;
    } rows[] = {
        {quit, nullptr, true, true},    {unload, nullptr, false, true}, {quit, cancel, false, false},
        {unload, cancel, false, false}, {unload, quit, true, true},     {cancel, unload, false, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        input->CancelQuit();
        rows[i].first(*input);
        if (rows[i].second != nullptr)
            rows[i].second(*input);
        EXPECT_EQ(rows[i].quit, input->IsQuitRequested()) << "row " << i;
        EXPECT_EQ(rows[i].stop, input->IsStopRequested()) << "row " << i;
    }
    // Neither the end of a frame nor an input reset touches the requests.
    input->Quit();
    input->EndFrame();
    input->ResetInputState();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsStopRequested());
}

TEST_F(InputManagerTest, FunctionsOverSlotOneDoNothingWithoutAManager)
{
    GameManagerTable::SetManager(kManagerSlotInputManager, nullptr);
    SetKeyState(kA, true);
    SetJoystickPosition(0, 0, 1.0f);
    UpdateMouseFromTouches();
    UpdateInputAxes(0.1f);
    EndInputFrame();
    ResetInputState();
    EXPECT_FALSE(input->GetKey(kA));
    EXPECT_EQ(0.0f, input->GetJoystickPosition(0, 0));
    GameManagerTable::SetManager(kManagerSlotInputManager, input);
}
} // namespace InputManagerKeyTests
