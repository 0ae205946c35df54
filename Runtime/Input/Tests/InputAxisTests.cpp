// Virtual axes: per-frame values of key, mouse and joystick axes, and the queries by name.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace InputAxisTests
{
constexpr int kRight = 275;
constexpr int kLeft = 276;
constexpr int kD = 100;
constexpr int kA = 97;

// What the input says in one frame of a key axis: +1 right held, -1 left held, 2 both, 0 none.
struct KeyStep
{
    int keys;
    float expectedRaw;
    float expectedValue;
};

struct KeyAxisCase
{
    const char* name;
    float sensitivity;
    float gravity;
    bool snap;
    bool invert;
    std::vector<KeyStep> steps;
};

class InputAxisTest : public InputManagerTest
{
  protected:
    void HoldKeys(int keys)
    {
        input->SetKeyState(kRight, keys == 1 || keys == 2);
        input->SetKeyState(kLeft, keys == -1 || keys == 2);
    }
};

TEST_F(InputAxisTest, KeyAxisSmoothing)
{
    // Frames of 0.1 s. Sensitivity 3 moves 0.3 per frame toward the target, gravity 2 moves 0.2 toward 0.
    const KeyAxisCase cases[] = {
        {"rises by sensitivity and stops at 1",
         3,
         2,
         false,
         false,
         {{1, 1, 0.3f}, {1, 1, 0.6f}, {1, 1, 0.9f}, {1, 1, 1.0f}, {1, 1, 1.0f}}},
        {"falls by gravity to exactly 0",
         3,
         2,
         false,
         false,
         {{1, 1, 0.3f}, {1, 1, 0.6f}, {0, 0, 0.4f}, {0, 0, 0.2f}, {0, 0, 0.0f}, {0, 0, 0.0f}}},
        {"negative direction", 3, 2, false, false, {{-1, -1, -0.3f}, {-1, -1, -0.6f}, {0, 0, -0.4f}}},
        {"reversing without snap moves through 0",
         3,
         2,
         false,
         false,
         {{1, 1, 0.3f}, {1, 1, 0.6f}, {-1, -1, 0.3f}, {-1, -1, 0.0f}, {-1, -1, -0.3f}}},
        {"reversing with snap jumps to 0 first",
         3,
         2,
         true,
         false,
         {{1, 1, 0.3f}, {1, 1, 0.6f}, {-1, -1, -0.3f}, {1, 1, 0.3f}}},
        {"snap does not act on release", 3, 2, true, false, {{1, 1, 0.3f}, {1, 1, 0.6f}, {0, 0, 0.4f}}},
        {"both directions held cancel out", 3, 2, false, false, {{1, 1, 0.3f}, {1, 1, 0.6f}, {2, 0, 0.4f}}},
        {"invert negates both values",
         3,
         2,
         false,
         true,
         {{1, -1, -0.3f}, {1, -1, -0.6f}, {0, 0, -0.4f}, {-1, 1, -0.1f}, {-1, 1, 0.2f}}},
        {"large sensitivity jumps without overshoot", 1000, 1000, false, false, {{1, 1, 1.0f}, {0, 0, 0.0f}}},
        {"zero gravity keeps the value", 3, 0, false, false, {{1, 1, 0.3f}, {0, 0, 0.3f}, {0, 0, 0.3f}}},
        {"negative rates move nothing", -3, -2, false, false, {{1, 1, 0.0f}, {0, 0, 0.0f}}},
        {"NaN rates move nothing",
         std::numeric_limits<float>::quiet_NaN(),
         std::numeric_limits<float>::quiet_NaN(),
         false,
         false,
         {{1, 1, 0.0f}, {0, 0, 0.0f}}},
    };
    for (const KeyAxisCase& c : cases)
    {
        input->SetAxes({});
        InputAxis axis = MakeAxis("Horizontal", kInputAxisKeyOrButton, kRight, kLeft);
        axis.sensitivity = c.sensitivity;
        axis.gravity = c.gravity;
        axis.snap = c.snap;
        axis.invert = c.invert;
        input->AddAxis(axis);
        input->ResetInputState();
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            HoldKeys(c.steps[i].keys);
            input->UpdateAxes(0.1f);
            SCOPED_TRACE(testing::Message() << c.name << ", frame " << i);
            EXPECT_EQ(c.steps[i].expectedRaw, input->GetAxisRaw("Horizontal"));
            EXPECT_NEAR(c.steps[i].expectedValue, input->GetAxis("Horizontal"), 1e-5f);
            input->EndFrame();
        }
    }
}

TEST_F(InputAxisTest, AlternativeKeysAndTheHeldSetDriveKeyAxes)
{
    InputAxis axis = MakeAxis("Horizontal", kInputAxisKeyOrButton, kRight, kLeft, kD, kA);
    axis.sensitivity = 1000;
    axis.gravity = 1000;
    input->AddAxis(axis);
    input->SetKeyState(kD, true);
    input->UpdateAxes(0.1f);
    EXPECT_EQ(1.0f, input->GetAxis("Horizontal"));
    input->SetKeyState(kA, true);
    input->UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));
    input->SetKeyState(kD, false);
    input->UpdateAxes(0.1f);
    EXPECT_EQ(-1.0f, input->GetAxis("Horizontal"));
    // A tap within one input step is no longer held when the axes update.
    input->ResetInputState();
    input->SetKeyState(kRight, true);
    input->SetKeyState(kRight, false);
    input->UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));
}

TEST_F(InputAxisTest, MouseAxesScaleTheFramesMovement)
{
    const struct
    {
        int axisIndex;
        float sensitivity;
        bool invert;
        float expected;
    } rows[] = {
        {kMouseAxisX, 0.5f, false, 2.0f},
        {kMouseAxisY, 0.5f, false, -1.0f},
        {kMouseAxisScroll, 0.5f, false, 1.5f},
        {kMouseAxisX, 0.5f, true, -2.0f},
        {kMouseAxisY, -2.0f, false, 4.0f},
        {7, 1.0f, false, 0.0f},
        {kMouseAxisX, std::numeric_limits<float>::infinity(), false, 0.0f},
    };
    for (const auto& row : rows)
    {
        InputAxis axis = MakeAxis("Mouse", kInputAxisMouseMovement);
        axis.axisIndex = row.axisIndex;
        axis.sensitivity = row.sensitivity;
        axis.invert = row.invert;
        input->SetAxes({axis});
        input->SetMouseDelta(Vector2f(4, -2));
        input->SetMouseScrollDelta(Vector2f(9, 3));
        input->UpdateAxes(0.1f);
        EXPECT_FLOAT_EQ(row.expected, input->GetAxis("Mouse")) << row.axisIndex;
        EXPECT_FLOAT_EQ(row.expected, input->GetAxisRaw("Mouse")) << row.axisIndex;
        // The movement is gone after the frame.
        input->EndFrame();
        input->UpdateAxes(0.1f);
        EXPECT_EQ(0.0f, input->GetAxis("Mouse"));
    }
}

TEST_F(InputAxisTest, JoystickAxesApplyTheDeadZone)
{
    const struct
    {
        float deadZone;
        float position;
        bool invert;
        float expected;
    } rows[] = {
        {0.2f, 0.1f, false, 0.0f},
        {0.2f, -0.19f, false, 0.0f},
        {0.2f, 0.6f, false, 0.5f},
        {0.2f, -0.6f, false, -0.5f},
        {0.2f, 1.0f, false, 1.0f},
        {0.2f, 0.6f, true, -0.5f},
        {0.0f, 0.3f, false, 0.3f},
        {0.0f, 0.0f, false, 0.0f},
        {-0.5f, 0.3f, false, 0.3f},
        // A dead zone of 1 or more leaves nothing (the rescale would divide by zero or less).
        {1.0f, 1.0f, false, 0.0f},
        {1.5f, 2.0f, false, 0.0f},
    };
    for (const auto& row : rows)
    {
        InputAxis axis = MakeAxis("Stick", kInputAxisJoystick);
        axis.joystick = 3;
        axis.axisIndex = 5;
        axis.deadZone = row.deadZone;
        axis.invert = row.invert;
        input->SetAxes({axis});
        input->SetJoystickPosition(3, 5, row.position);
        input->SetJoystickPosition(0, 5, 0.9f);
        input->UpdateAxes(0.1f);
        const float value = input->GetAxis("Stick");
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(row.expected, value, 1e-6f) << row.deadZone << " " << row.position;
        EXPECT_EQ(value, input->GetAxisRaw("Stick"));
    }
    // Joystick and axis numbers outside the table read 0.
    InputAxis outside = MakeAxis("Outside", kInputAxisJoystick);
    outside.joystick = 17;
    InputAxis outsideAxis = MakeAxis("Outside", kInputAxisJoystick);
    outsideAxis.axisIndex = 28;
    input->SetAxes({outside, outsideAxis});
    input->UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, input->GetAxis("Outside"));
}

TEST_F(InputAxisTest, AxesSharingANameAnswerTheLargestMagnitude)
{
    InputAxis keys = MakeAxis("Horizontal", kInputAxisKeyOrButton, kRight, kLeft);
    keys.sensitivity = 3;
    InputAxis stick = MakeAxis("Horizontal", kInputAxisJoystick);
    stick.axisIndex = 0;
    input->SetAxes({keys, stick});

    input->SetJoystickPosition(0, 0, -0.5f);
    input->SetKeyState(kRight, true);
    input->UpdateAxes(0.1f);
    EXPECT_FLOAT_EQ(-0.5f, input->GetAxis("Horizontal"));
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
    input->UpdateAxes(0.1f);
    input->UpdateAxes(0.1f);
    EXPECT_NEAR(0.9f, input->GetAxis("Horizontal"), 1e-5f);
    // Ties: the first axis wins.
    input->SetJoystickPosition(0, 0, -1.0f);
    input->UpdateAxes(0.1f);
    EXPECT_EQ(1.0f, input->GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input->GetAxis("Vertical"));
    EXPECT_EQ(0.0f, input->GetAxis(""));
}

TEST_F(InputAxisTest, ButtonsTestTheFourKeysOfEveryAxisWithTheName)
{
    input->SetAxes({MakeAxis("Fire", kInputAxisKeyOrButton, 0, 0, 0, 323),
                    MakeAxis("Fire", kInputAxisKeyOrButton, 32), MakeAxis("Jump", kInputAxisKeyOrButton)});
    EXPECT_FALSE(input->GetButton("Fire"));
    input->SetKeyState(323, true);
    EXPECT_TRUE(input->GetButton("Fire"));
    EXPECT_TRUE(input->GetButtonDown("Fire"));
    EXPECT_FALSE(input->GetButtonUp("Fire"));
    input->EndFrame();
    EXPECT_TRUE(input->GetButton("Fire"));
    EXPECT_FALSE(input->GetButtonDown("Fire"));
    input->SetKeyState(323, false);
    input->SetKeyState(32, true);
    EXPECT_TRUE(input->GetButtonUp("Fire"));
    EXPECT_TRUE(input->GetButtonDown("Fire"));
    // An axis without keys never answers, nor does a name no axis has.
    EXPECT_FALSE(input->GetButton("Jump"));
    EXPECT_FALSE(input->GetButton("Missing"));
    EXPECT_FALSE(input->GetButtonDown("fire"));
    EXPECT_TRUE(input->HasAxis("Jump"));
    EXPECT_FALSE(input->HasAxis("Missing"));
}
} // namespace InputAxisTests
