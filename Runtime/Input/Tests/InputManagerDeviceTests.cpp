// Joysticks and the mouse simulated from touches.
#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <string>
#include <vector>
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace InputManagerDeviceTests
{
// Joysticks

TEST_F(InputManagerTest, JoystickButtonKeys)
{
    const struct
    {
        int joystick;
        int button;
        int code;
    } rows[] = {
        {0, 5, 335},   {3, 19, 409}, {0, 0, 330}, {0, 19, 349}, {1, 0, 350}, {8, 19, 509}, {9, 0, 510},
        {16, 19, 669}, {17, 0, 0},   {0, 20, 0},  {1, 20, 0},   {1, -1, 0},  {-1, 0, 0},   {INT_MAX, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.code, InputManager::GetJoystickButtonKey(row.joystick, row.button))
            << row.joystick << ", " << row.button;
}

TEST_F(InputManagerTest, JoystickPositionsOutsideTheTableChangeNothing)
{
    for (int row = 0; row < kJoystickAxisRows; ++row)
        for (int column = 0; column < kJoystickAxisCount; ++column)
            input->SetJoystickPosition(row, column, static_cast<float>(row * 100 + column));
    // Corners of the table are stored.
    EXPECT_EQ(0.0f, input->GetJoystickPosition(0, 0));
    EXPECT_EQ(1627.0f, input->GetJoystickPosition(16, 27));

    const int outside[][2] = {{17, 0},  {-1, 0},      {0, 28},      {0, -1},          {16, 28},
                              {17, 27}, {INT_MIN, 0}, {0, INT_MAX}, {1, 28 + 17 * 28}};
    for (const auto& cell : outside)
    {
        input->SetJoystickPosition(cell[0], cell[1], -5.0f);
        SetJoystickPosition(cell[0], cell[1], -5.0f);
        EXPECT_EQ(0.0f, input->GetJoystickPosition(cell[0], cell[1])) << cell[0] << ", " << cell[1];
    }
    for (int row = 0; row < kJoystickAxisRows; ++row)
        for (int column = 0; column < kJoystickAxisCount; ++column)
            ASSERT_EQ(static_cast<float>(row * 100 + column), input->GetJoystickPosition(row, column))
                << row << ", " << column;
}

TEST_F(InputManagerTest, JoystickListKeepsOrderAndReportsConnectedNames)
{
    EXPECT_EQ(-1, input->FindJoystick("pad"));
    EXPECT_EQ(0, input->AddJoystick("pad"));
    EXPECT_EQ(1, input->AddJoystick("stick"));
    EXPECT_EQ(0, input->AddJoystick("pad"));
    EXPECT_EQ(1, input->FindJoystick("stick"));
    EXPECT_EQ(-1, input->FindJoystick("Pad"));

    dynamic_array<core::string> names;
    names.push_back(core::string("stale"));
    input->GetJoystickNames(names);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("", names[0].view());
    EXPECT_EQ("", names[1].view());

    input->SetJoystickConnected("stick", true);
    input->SetJoystickConnected("unknown", true);
    input->GetJoystickNames(names);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("", names[0].view());
    EXPECT_EQ("stick", names[1].view());
    input->SetJoystickConnected("stick", false);
    input->GetJoystickNames(names);
    EXPECT_EQ("", names[1].view());
}

// Touches to mouse

std::vector<InputTouchSample> gTouches;

int FakeTouchSource(InputTouchSample* touches, int capacity)
{
    const int count = std::min(capacity, static_cast<int>(gTouches.size()));
    std::copy(gTouches.begin(), gTouches.begin() + count, touches);
    return count;
}

InputTouchSample Touch(int id, float x, float y, int phase = kInputTouchMoved)
{
    InputTouchSample touch;
    touch.fingerId = id;
    touch.position = Vector2f(x, y);
    touch.phase = phase;
    return touch;
}

class TouchMouseTest : public InputManagerTest
{
  protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        gTouches.clear();
        SetInputDirectTouchSource(FakeTouchSource);
    }

    // One frame: the touches published, the update, then the buttons held (mouse 0-2).
    std::string Frame(std::vector<InputTouchSample> touches)
    {
        input->EndFrame();
        gTouches = std::move(touches);
        UpdateMouseFromTouches();
        std::string held;
        for (int button = 0; button < 3; ++button)
            held += input->GetMouseButton(button) ? '1' : '0';
        return held;
    }
};

TEST_F(TouchMouseTest, TouchCountsPickOneMouseButton)
{
    const struct
    {
        int fingers;
        const char* buttons;
    } rows[] = {{0, "000"}, {1, "100"}, {2, "010"}, {3, "001"}, {4, "001"}, {1, "100"}, {0, "000"}};
    for (const auto& row : rows)
    {
        std::vector<InputTouchSample> touches;
        for (int i = 0; i < row.fingers; ++i)
            touches.push_back(Touch(i, 10.0f * i, 0));
        EXPECT_EQ(row.buttons, Frame(touches)) << row.fingers << " fingers";
    }
}

TEST_F(TouchMouseTest, ButtonChangesAreDownAndUpEvents)
{
    Frame({Touch(0, 0, 0)});
    EXPECT_TRUE(input->GetMouseButtonDown(0));
    Frame({Touch(0, 0, 0), Touch(1, 0, 0, kInputTouchBegan)});
    EXPECT_TRUE(input->GetMouseButtonUp(0));
    EXPECT_TRUE(input->GetMouseButtonDown(1));
    // Ended touches no longer count.
    EXPECT_EQ("000", Frame({Touch(0, 0, 0, kInputTouchEnded), Touch(1, 0, 0, kInputTouchEnded)}));
    EXPECT_TRUE(input->GetMouseButtonUp(1));
}

TEST_F(TouchMouseTest, PositionIsTheMeanOfTheFramesTouchesAndDeltaItsChange)
{
    input->SetMousePosition(Vector2f(0, 0));
    Frame({Touch(0, 100, 200)});
    EXPECT_EQ(Vector2f(100, 200), input->GetMousePosition());
    EXPECT_EQ(Vector2f(100, 200), input->GetMouseDelta());

    Frame({Touch(0, 110, 200), Touch(1, 130, 260), Touch(2, 120, 240, kInputTouchStationary)});
    EXPECT_EQ(Vector2f(120, 233.333333f), input->GetMousePosition());
    EXPECT_FLOAT_EQ(20.0f, input->GetMouseDelta().x);
    EXPECT_FLOAT_EQ(33.333333f, input->GetMouseDelta().y);

    // No finger: the position stays where the last one left it.
    Frame({});
    EXPECT_EQ(Vector2f(120, 233.333333f), input->GetMousePosition());
    EXPECT_EQ(Vector2f::zero, input->GetMouseDelta());
}

TEST_F(TouchMouseTest, CancelledTouchLeavesNoPosition)
{
    Frame({Touch(0, 50, 60)});
    EXPECT_EQ("000", Frame({Touch(0, 55, 66, kInputTouchCanceled)}));
    EXPECT_EQ(Vector2f(FLT_MAX, FLT_MAX), input->GetMousePosition());
    EXPECT_FALSE(InputManager::IsMousePositionValid(input->GetMousePosition()));
    EXPECT_EQ(Vector2f::zero, input->GetMouseDelta());
    EXPECT_TRUE(input->GetMouseButtonUp(0));

    // Also beside an active touch: the button follows the active one, the position is gone.
    EXPECT_EQ("100", Frame({Touch(0, 1, 1, kInputTouchCanceled), Touch(1, 2, 2)}));
    EXPECT_EQ(Vector2f(FLT_MAX, FLT_MAX), input->GetMousePosition());

    // The next touch finds its position again, with no movement from "no position".
    Frame({Touch(2, 40, 30, kInputTouchBegan)});
    EXPECT_EQ(Vector2f(40, 30), input->GetMousePosition());
    EXPECT_EQ(Vector2f::zero, input->GetMouseDelta());
}

TEST_F(TouchMouseTest, NothingHappensWhenSimulationIsOffOrThereIsNoSource)
{
    input->SetMousePosition(Vector2f(7, 8));
    input->SetSimulateMouseWithTouches(false);
    EXPECT_EQ("000", Frame({Touch(0, 1, 2)}));
    EXPECT_EQ(Vector2f(7, 8), input->GetMousePosition());

    input->SetSimulateMouseWithTouches(true);
    SetInputDirectTouchSource(nullptr);
    EXPECT_EQ("000", Frame({Touch(0, 1, 2)}));
    EXPECT_EQ(Vector2f(7, 8), input->GetMousePosition());
}

TEST_F(TouchMouseTest, SourceCountsOutsideItsCapacityAreCut)
{
    SetInputDirectTouchSource(
        [](InputTouchSample* touches, int capacity)
        {
            for (int i = 0; i < capacity; ++i)
                touches[i] = Touch(i, 2, 4);
            return capacity + 1000;
        });
    EXPECT_EQ("001", Frame({}));
    EXPECT_EQ(Vector2f(2, 4), input->GetMousePosition());
    SetInputDirectTouchSource([](InputTouchSample*, int) { return -3; });
    EXPECT_EQ("000", Frame({}));
}
} // namespace InputManagerDeviceTests
