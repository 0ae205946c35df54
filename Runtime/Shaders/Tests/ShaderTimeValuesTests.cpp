// The built-in time vectors against values worked out by hand.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Shaders/ShaderTimeValues.h"

namespace
{
std::vector<float> Vector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    const float* v = device.GetBuiltinState().vectors[index];
    return {v[0], v[1], v[2], v[3]};
}

void ExpectNear(const std::vector<float>& expected, const std::vector<float>& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " component " << i;
}

TEST(ShaderTimeValues, VectorsOfTheGivenTimeOrTheTimeSinceTheLevelLoaded)
{
    GfxDeviceRecording device;
    device.GetBuiltinState().dirty = 0;
    ShaderFrameTimes frame;
    frame.timeSinceLevelLoad = 100.0;
    frame.deltaTime = 0.0f;         // held at 0.005
    frame.smoothDeltaTime = 0.025f; // within the range
    SetShaderTimeValues(device, 2.0f, frame);
    EXPECT_NE(0, device.GetBuiltinState().dirty);
    ExpectNear({0.1f, 2.0f, 4.0f, 6.0f}, Vector(device, "_Time"), "_Time");
    // sin and cos of 0.25, 0.5, 1 and 2.
    ExpectNear({0.2474040f, 0.4794255f, 0.8414710f, 0.9092974f}, Vector(device, "_SinTime"), "_SinTime");
    ExpectNear({0.9689124f, 0.8775826f, 0.5403023f, -0.4161468f}, Vector(device, "_CosTime"), "_CosTime");
    // 2, 4, 6 and 8 less whole multiples of pi.
    ExpectNear({2.0f, 0.8584073f, 2.8584073f, 1.7168147f}, Vector(device, "_PiTime"), "_PiTime");
    ExpectNear({0.005f, 200.0f, 0.025f, 40.0f}, Vector(device, "velmo_DeltaTime"), "velmo_DeltaTime");

    // A negative time takes the time since the level loaded; long frames are held at 0.2.
    frame.deltaTime = 3.0f;
    frame.smoothDeltaTime = 0.001f;
    SetShaderTimeValues(device, -1.0f, frame);
    ExpectNear({5.0f, 100.0f, 200.0f, 300.0f}, Vector(device, "_Time"), "_Time");
    ExpectNear({0.2f, 5.0f, 0.005f, 200.0f}, Vector(device, "velmo_DeltaTime"), "velmo_DeltaTime");
}
} // namespace
