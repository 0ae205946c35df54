#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/KeyboardBridge.h"
#include "PlatformDependent/rUdevoRuzuza/SensorBridges.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include "PlatformDependent/rUdevoRuzuza/Tests/PlatformTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace SensorAndKeyboardTestsLocal
{
typedef ScopedHooks<SensorShellHooks, SetSensorShellHooks, GetSensorShellHooks> ScopedSensorHooks;
typedef ScopedHooks<InputManagerHooks, SetInputManagerHooks, GetInputManagerHooks> ScopedInputHooks;
typedef ScopedHooks<KeyboardShellHooks, SetKeyboardShellHooks, GetKeyboardShellHooks> ScopedKeyboardHooks;

int gControllerCount = 0;
int ControllerCount()
{
    return gControllerCount;
}
void ControllerName(int index, char* buffer, int capacity)
{
    if (index == 2)
    {
        std::memset(buffer, 'x', capacity); // a name that fills the buffer without a terminator
        return;
    }
    std::snprintf(buffer, capacity, "Pad %d", index);
}

TEST(SensorBridgeTest, JoystickNamesInControllerOrder)
{
    SensorShellHooks hooks;
    hooks.gameControllerCount = ControllerCount;
    hooks.gameControllerName = ControllerName;
    ScopedSensorHooks scoped(hooks);
    std::vector<core::string> names{core::string("stale")};
    gControllerCount = 0;
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
    gControllerCount = 3;
    GetJoystickNames(names);
    ASSERT_EQ(3u, names.size());
    EXPECT_STREQ("Pad 0", names[0].c_str());
    EXPECT_STREQ("Pad 1", names[1].c_str());
    EXPECT_EQ(127u, names[2].size()) << "cut at the buffer's end";
}

std::vector<std::string> gInputCalls;
void SetJoystick(int joystick, int axis, float value)
{
    gInputCalls.push_back("axis " + std::to_string(joystick) + " " + std::to_string(axis) + " " +
                          std::to_string(static_cast<int>(value * 10)));
}
void SetKey(int key, bool pressed)
{
    gInputCalls.push_back("key " + std::to_string(key) + (pressed ? " down" : " up"));
}
int StringToKey(const char* name)
{
    gInputCalls.push_back(std::string("name ") + name);
    return std::strcmp(name, "joystick 1 button 0") == 0 ? 350 : 0;
}

TEST(SensorBridgeTest, ControllersFeedTheInputManager)
{
    InputManagerHooks hooks;
    hooks.setJoystickPosition = SetJoystick;
    hooks.setKeyState = SetKey;
    hooks.stringToKey = StringToKey;
    ScopedInputHooks scoped(hooks);
    gInputCalls.clear();
    VelmoSetJoystickPosition(1, 2, 0.5f);
    VelmoSetKeyPressed(350, true);
    EXPECT_EQ(350, VelmoGetKeyCode("joystick 1 button 0"));
    EXPECT_EQ(0, VelmoGetKeyCode(""));
    EXPECT_EQ(0, VelmoGetKeyCode(nullptr));
    EXPECT_EQ((std::vector<std::string>{"axis 1 2 5", "key 350 down", "name joystick 1 button 0"}), gInputCalls);
}

bool gNotificationsOn = false;
bool NotificationsOn()
{
    return gNotificationsOn;
}
void SetNotifications(bool on)
{
    gNotificationsOn = on;
}
int FaceUp()
{
    return 5;
}
int Stopped()
{
    return 0;
}

TEST(SensorBridgeTest, DeviceOrientationTurnsNotificationsOnAndTheInputResetTurnsThemOff)
{
    SensorShellHooks hooks;
    hooks.orientationNotificationsActive = NotificationsOn;
    hooks.setOrientationNotificationsActive = SetNotifications;
    hooks.deviceOrientation = FaceUp;
    ScopedSensorHooks scoped(hooks);
    gNotificationsOn = false;
    EXPECT_EQ(5, GetDeviceOrientation());
    EXPECT_TRUE(gNotificationsOn);
    VelmoResetInputState();
    EXPECT_FALSE(gNotificationsOn);
}

TEST(SensorBridgeTest, LocationAndHeadingRecords)
{
    SensorShellHooks hooks;
    hooks.locationStatus = Stopped;
    ScopedSensorHooks scoped(hooks);
    StoreLastLocation(12.5, 48.1f, 11.6f, 520.0f, 5.0f, 3.0f);
    StoreLastHeading(90.0f, 92.0f, 1.0f, 2.0f, 3.0f, 13.0);
    LogCapture capture(LogCapture::kCaptureConsole);
    LocationInfo location = GetLastLocationForScripts();
    EXPECT_DOUBLE_EQ(12.5, location.timestamp);
    EXPECT_FLOAT_EQ(520.0f, location.altitude);
    EXPECT_EQ("Location service updates are not enabled. Check LocationService.status before querying last "
              "location.\n",
              capture.ConsoleText());
    EXPECT_FLOAT_EQ(92.0f, GetLastHeading().trueHeading);
    EXPECT_FLOAT_EQ(0.0f, GetLastHeading().headingAccuracy);
    EXPECT_FLOAT_EQ(3.0f, GetLastHeading().raw.z);
}

std::vector<std::string> gKeyboardCalls;
void Configure(const char* text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
               const char* placeholder)
{
    gKeyboardCalls.push_back(std::string("configure ") + text + " " + std::to_string(type) + " " + placeholder +
                             (multiline ? " multiline" : "") + (secure ? " secure" : ""));
}
void Present()
{
    gKeyboardCalls.push_back("present");
}
void Dismiss()
{
    gKeyboardCalls.push_back("dismiss");
}
const char* CopyText()
{
    return "typed";
}

TEST(KeyboardBridgeTest, OpeningShowsTheKeyboardAtTheNextRepaintAndSceneLoadsHideIt)
{
    KeyboardShellHooks hooks;
    hooks.configure = Configure;
    hooks.present = Present;
    hooks.dismiss = Dismiss;
    hooks.copyText = CopyText;
    ScopedKeyboardHooks scoped(hooks);
    gKeyboardCalls.clear();
    ConsumeKeyboardShowRequest();

    KeyboardObject keyboard;
    KeyboardObjectInit(keyboard, "hello", 3, true, true, false, false, "name");
    EXPECT_EQ((std::vector<std::string>{"configure hello 3 name multiline"}), gKeyboardCalls)
        << "configured, not shown yet";
    EXPECT_STREQ("name", keyboard.placeholder.c_str());
    EXPECT_TRUE(ConsumeKeyboardShowRequest());
    EXPECT_FALSE(ConsumeKeyboardShowRequest()) << "shown once";

    EXPECT_STREQ("typed", KeyboardGetText().c_str());
    KeyboardSetActive(true);
    KeyboardHide();
    EXPECT_EQ("present", gKeyboardCalls[1]);
    EXPECT_EQ("dismiss", gKeyboardCalls[2]);
    KeyboardObjectDestroy(keyboard);
    EXPECT_TRUE(keyboard.placeholder.empty());
}

TEST(KeyboardBridgeTest, WithoutTheShellTheKeyboardAnswersEmpty)
{
    ScopedKeyboardHooks scoped{KeyboardShellHooks()};
    EXPECT_STREQ("", KeyboardGetText().c_str());
    EXPECT_FALSE(KeyboardGetActive());
    EXPECT_EQ(0, KeyboardGetStatus());
    int start = -1;
    int length = -1;
    KeyboardGetSelection(&start, &length);
    EXPECT_EQ(0, start);
    EXPECT_EQ(0, length);
}
} // namespace SensorAndKeyboardTestsLocal
