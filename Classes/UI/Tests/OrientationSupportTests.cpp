// Orientation arithmetic: conversions, the rotation transforms and the orientation reached after a
// rotation, the window-origin rule and the autorotation mask.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Classes/Tests/RecordingEngine.h"
#include "Classes/UI/OrientationSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

AffineTransform RotationBy(double degrees)
{
    const double radians = degrees * kPi / 180.0;
    return AffineTransform{std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0.0, 0.0};
}
} // namespace

TEST(OrientationSupport, ConversionsAreTheIdentityOnTheFourOrientations)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {6, 1}, {100, 1}, {-1, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c[1], ToInterfaceOrientation(c[0])) << c[0];
        EXPECT_EQ(c[1], ToContentOrientation(c[0])) << c[0];
    }
    EXPECT_EQ(2u, OrientationMaskBit(1));
    EXPECT_EQ(16u, OrientationMaskBit(4));
    EXPECT_EQ(0u, OrientationMaskBit(0));
    EXPECT_EQ(0u, OrientationMaskBit(5));
    EXPECT_EQ(kAllOrientationsMask, OrientationMaskBit(1) | OrientationMaskBit(2) | OrientationMaskBit(3) | OrientationMaskBit(4));
}

TEST(OrientationSupport, OrientationAfterEachRotation)
{
    struct Case
    {
        double degrees;
        int expected[4]; // for orientations 1..4
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4}},
        {180, {2, 1, 4, 3}},
        {-180, {2, 1, 4, 3}},
        {90, {3, 4, 2, 1}},
        {-90, {4, 3, 1, 2}},
        {89.6, {3, 4, 2, 1}}, // rounded to the nearest degree
    };
    for (const Case& c : cases)
    {
        for (int orientation = 1; orientation <= 4; ++orientation)
            EXPECT_EQ(c.expected[orientation - 1], OrientationAfterTransform(orientation, RotationBy(c.degrees)))
                << c.degrees << " degrees from " << orientation;
    }
}

TEST(OrientationSupport, RotationsBetweenOrientationsTurnTheContentAlong)
{
    // Portrait to landscape right turns portrait content into landscape right.
    EXPECT_EQ(3, OrientationAfterTransform(1, RotationBetweenOrientations(1, 3)));
    for (int from = 1; from <= 4; ++from)
    {
        for (int to = 1; to <= 4; ++to)
            EXPECT_EQ(to, OrientationAfterTransform(from, RotationBetweenOrientations(from, to))) << from << " -> " << to;
    }
    // Unknown orientations have the identity transform.
    const AffineTransform identity = RotationTransformForOrientation(0);
    EXPECT_EQ(1.0, identity.a);
    EXPECT_EQ(0.0, identity.b);
}

TEST(OrientationSupport, BadRotationsAndOrientationsLeaveTheOrientation)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(3, OrientationAfterTransform(3, RotationBy(45)));
    EXPECT_EQ(1, capture.Count("not a multiple of 90 degrees"));
    capture.ClearConsoleText();
    EXPECT_EQ(0, OrientationAfterTransform(0, RotationBy(90)));
    EXPECT_EQ(7, OrientationAfterTransform(7, RotationBy(-90)));
    EXPECT_EQ("rotation unhandled: 90\nrotation unhandled: -90\n", capture.ConsoleText());
    // A zero rotation returns any orientation unchanged, without a message.
    EXPECT_EQ(9, OrientationAfterTransform(9, RotationBy(0)));
}

TEST(OrientationSupport, OrientationFromTheWindowOrigin)
{
    EXPECT_EQ(1, OrientationFromWindowOrigin(0.0, 0.0));
    EXPECT_EQ(1, OrientationFromWindowOrigin(1e-8, -1e-8));
    EXPECT_EQ(4, OrientationFromWindowOrigin(0.0, 750.0));
    EXPECT_EQ(3, OrientationFromWindowOrigin(1334.0, 0.0));
    EXPECT_EQ(2, OrientationFromWindowOrigin(750.0, 1334.0));
}

TEST(OrientationSupport, AutorotationMaskFromTheEnabledOrientations)
{
    RecordingEngine engine;
    const unsigned cases[][2] = {{30, 30}, {2, 2}, {8 | 16, 24}, {0, 0}, {1 | 32, 0}};
    for (const auto& c : cases)
    {
        engine.enabledOrientations = c[0];
        EXPECT_EQ(c[1], AutorotationOrientationMask(engine)) << c[0];
    }
}
