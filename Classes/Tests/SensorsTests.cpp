// Sensors and controllers: orientation corrections, the gyroscope interval, joystick key names and the
// controller mapping, the accelerometer handler and the location and compass statuses.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Classes/Tests/RecordingEngine.h"
#include "Classes/iPhone_Sensors.h"

TEST(SensorCorrection, VectorsTurnToTheContentOrientation)
{
    const SensorVector v{1.0f, 2.0f, 3.0f};
    struct Case
    {
        int orientation;
        SensorVector expected;
    };
    const Case cases[] = {{1, {1, 2, 3}}, {2, {-1, -2, 3}}, {3, {-2, 1, 3}}, {4, {2, -1, 3}}, {0, {1, 2, 3}}, {5, {1, 2, 3}}};
    for (const Case& c : cases)
    {
        const SensorVector r = CompensateForContentOrientation(v, c.orientation, true);
        EXPECT_EQ(c.expected.x, r.x) << c.orientation;
        EXPECT_EQ(c.expected.y, r.y) << c.orientation;
        EXPECT_EQ(c.expected.z, r.z) << c.orientation;
    }
    // Landscape right turns (1, 0, 0) into (0, 1, 0); without compensation it stays.
    const SensorVector turned = CompensateForContentOrientation(SensorVector{1, 0, 0}, 3, true);
    EXPECT_EQ(0.0f, turned.x);
    EXPECT_EQ(1.0f, turned.y);
    EXPECT_EQ(1.0f, CompensateForContentOrientation(SensorVector{1, 0, 0}, 3, false).x);
}

TEST(SensorCorrection, HeadingsAndAttitudes)
{
    EXPECT_FLOAT_EQ(280.0f, CorrectHeading(10.0f, 4, true));
    EXPECT_FLOAT_EQ(10.0f, CorrectHeading(10.0f, 1, true));
    EXPECT_FLOAT_EQ(190.0f, CorrectHeading(10.0f, 2, true));
    EXPECT_FLOAT_EQ(100.0f, CorrectHeading(10.0f, 3, true));
    EXPECT_FLOAT_EQ(10.0f, CorrectHeading(10.0f, 4, false));

    const SensorQuaternion identity{0, 0, 0, 1};
    const SensorQuaternion upsideDown = RotateAttitudeToContentOrientation(identity, 2, true);
    EXPECT_FLOAT_EQ(0.0f, upsideDown.x);
    EXPECT_FLOAT_EQ(1.0f, upsideDown.z);
    EXPECT_FLOAT_EQ(0.0f, upsideDown.w);
    const SensorQuaternion right = RotateAttitudeToContentOrientation(identity, 3, true);
    EXPECT_FLOAT_EQ(0.7071068f, right.z);
    EXPECT_FLOAT_EQ(-0.7071068f, right.w);
    EXPECT_FLOAT_EQ(1.0f, RotateAttitudeToContentOrientation(identity, 2, false).w);
    // The product keeps q on the left: (0, 0, 1, 0) x r for landscape left.
    const SensorQuaternion q = RotateAttitudeToContentOrientation(SensorQuaternion{0, 0, 1, 0}, 4, true);
    EXPECT_FLOAT_EQ(-0.7071068f, q.z);
    EXPECT_FLOAT_EQ(0.7071068f, q.w);
}

TEST(SensorCorrection, RotationBetweenVectors)
{
    const SensorQuaternion same = RotationBetweenVectors(SensorVector{0, 0, -2}, SensorVector{0, 0, -1});
    EXPECT_FLOAT_EQ(1.0f, same.w);
    const SensorQuaternion opposite = RotationBetweenVectors(SensorVector{0, 0, 1}, SensorVector{0, 0, -1});
    EXPECT_FLOAT_EQ(1.0f, opposite.z);
    EXPECT_FLOAT_EQ(1.0f, RotationBetweenVectors(SensorVector{0, 0, 0}, SensorVector{1, 0, 0}).w);
    // x to y: a quarter turn about z.
    const SensorQuaternion quarter = RotationBetweenVectors(SensorVector{1, 0, 0}, SensorVector{0, 1, 0});
    EXPECT_NEAR(std::sqrt(0.5), quarter.z, 1e-6);
    EXPECT_NEAR(std::sqrt(0.5), quarter.w, 1e-6);
}

TEST(GyroInterval, ClampedAndStoredOnlyWithAMotionManager)
{
    EXPECT_FLOAT_EQ(1.0f / 60.0f, ClampGyroUpdateInterval(0.001f));
    EXPECT_FLOAT_EQ(1.0f, ClampGyroUpdateInterval(5.0f));
    EXPECT_FLOAT_EQ(0.5f, ClampGyroUpdateInterval(0.5f));
    EXPECT_FLOAT_EQ(1.0f / 60.0f, ClampGyroUpdateInterval(NAN));

    RecordingEngine engine;
    ShellSensors sensors(engine, [] { return 1; });
    sensors.SetGyroUpdateInterval(0.5f);
    EXPECT_EQ(0.0f, sensors.GetGyroUpdateInterval()) << "nothing is stored before the first start";
    sensors.Start();
    sensors.SetGyroUpdateInterval(0.001f);
    EXPECT_FLOAT_EQ(1.0f / 60.0f, sensors.GetGyroUpdateInterval());
}

TEST(Accelerometer, StartsOnceAtThePlayerSettingsFrequency)
{
    RecordingEngine engine;
    int orientation = 3;
    ShellSensors sensors(engine, [&] { return orientation; });
    sensors.Acceleration(1, 0, 0, 0.0);
    EXPECT_TRUE(engine.accelerations.empty()) << "no readings before the start";
    sensors.Start();
    EXPECT_DOUBLE_EQ(1.0 / 60.0, sensors.GetAccelerometerInterval());
    sensors.Acceleration(1, 0, 0, 1.0);
    ASSERT_EQ(1u, engine.accelerations.size());
    EXPECT_EQ((std::vector<float>{0, 1, 0}), engine.accelerations[0]);
    sensors.SetCompensating(false);
    sensors.Acceleration(1, 0, 0, 2.0);
    EXPECT_EQ((std::vector<float>{1, 0, 0}), engine.accelerations[1]);

    RecordingEngine off;
    off.accelerometerFrequency = 0;
    ShellSensors silent(off, [] { return 1; });
    silent.Start();
    off.accelerometerFrequency = 60;
    silent.Start();
    silent.Acceleration(1, 0, 0, 0.0);
    EXPECT_TRUE(off.accelerations.empty()) << "a frequency of 0 leaves the accelerometer off for good";
}

TEST(GameControllers, KeyNamesAndDescriptions)
{
    char buffer[64];
    FormatJoystickButtonName(2, 14, buffer, sizeof(buffer));
    EXPECT_STREQ("joystick 2 button 14", buffer);
    FormatJoystickButtonName(0, 3, buffer, sizeof(buffer));
    EXPECT_STREQ("joystick button 3", buffer);
    char small[8];
    FormatJoystickButtonName(12, 16, small, sizeof(small));
    EXPECT_STREQ("joystic", small);

    FormatGameControllerName(true, true, "Maker", 0, buffer, sizeof(buffer));
    EXPECT_STREQ("[extended,wired] joystick 1 by Maker", buffer);
    FormatGameControllerName(false, false, "Pad", 2, buffer, sizeof(buffer));
    EXPECT_STREQ("[basic,wireless] joystick 3 by Pad", buffer);
    FormatGameControllerName(true, true, "Forwarded Pad", 1, buffer, sizeof(buffer));
    EXPECT_STREQ("[extended,unknown] joystick 2 by Forwarded Pad", buffer);
}

TEST(GameControllers, TwoControllersHoldingAFeedTheAggregatedKey)
{
    RecordingEngine engine;
    bool aggregated[kJoystickButtonCount] = {};
    GamepadReading pressing;
    pressing.extended = true;
    pressing.a.pressed = true;
    pressing.a.value = 1.0f;
    pressing.leftY = 0.5f;
    ForwardGamepad(engine, 1, pressing, aggregated);
    GamepadReading released;
    released.extended = true;
    ForwardGamepad(engine, 2, released, aggregated);

    EXPECT_TRUE(engine.KeyPressed("joystick 1 button 14"));
    EXPECT_FALSE(engine.KeyPressed("joystick 2 button 14"));
    EXPECT_TRUE(aggregated[14]);
    EXPECT_FALSE(aggregated[13]);
    EXPECT_EQ(-0.5f, (engine.joystickAxes[{1, 1}]));
    EXPECT_EQ(1.0f, (engine.joystickAxes[{1, 14}]));
    // A basic gamepad has no triggers.
    GamepadReading basic;
    basic.dpadX = 1.0f;
    ForwardGamepad(engine, 3, basic, aggregated);
    EXPECT_EQ(1.0f, (engine.joystickAxes[{3, 0}]));
    EXPECT_EQ(0u, engine.joystickAxes.count({3, 10}));
}

TEST(Location, StatusesOfLocationAndCompass)
{
    RecordingEngine engine;
    ShellSensors sensors(engine, [] { return 1; });
    EXPECT_EQ(kLocationStopped, sensors.GetLocationStatus());
    sensors.LocationStart();
    EXPECT_EQ(kLocationInitializing, sensors.GetLocationStatus());
    sensors.LocationUpdated();
    EXPECT_EQ(kLocationRunning, sensors.GetLocationStatus());
    sensors.LocationStart();
    EXPECT_EQ(kLocationRunning, sensors.GetLocationStatus()) << "a start while running changes nothing";
    sensors.LocationFailed();
    EXPECT_EQ(kLocationFailed, sensors.GetLocationStatus());
    EXPECT_EQ(kLocationFailed, sensors.GetHeadingStatus());
    sensors.LocationStart();
    EXPECT_EQ(kLocationInitializing, sensors.GetLocationStatus()) << "a failed service starts again";
    sensors.LocationStop();
    EXPECT_EQ(kLocationStopped, sensors.GetLocationStatus());
    // With the main loop at hand, the missing location service answers a start with a failure on the
    // next turn; sensors that are gone by then are left alone.
    std::vector<std::function<void()>> queue;
    auto post = [&](std::function<void()> task) { queue.push_back(std::move(task)); };
    {
        ShellSensors posting(engine, [] { return 1; }, post);
        posting.LocationStart();
        EXPECT_EQ(kLocationInitializing, posting.GetLocationStatus());
        ASSERT_EQ(1u, queue.size());
        queue[0]();
        EXPECT_EQ(kLocationFailed, posting.GetLocationStatus());
        posting.LocationStart();
        EXPECT_EQ(kLocationInitializing, posting.GetLocationStatus());
    }
    ASSERT_EQ(2u, queue.size());
    queue[1]();
    // No compass on this host: enabling changes nothing, disabling stops.
    sensors.CompassSetEnabled(true);
    EXPECT_EQ(kLocationFailed, sensors.GetHeadingStatus());
    sensors.CompassSetEnabled(false);
    EXPECT_EQ(kLocationStopped, sensors.GetHeadingStatus());
}
