#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/GfxDevice/opengles/GlesUniformCache.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
ProgramValueParam Param(int32_t name, int32_t index, int32_t arraySize, int32_t type, uint8_t rows,
                        uint8_t columns, uint8_t flags = 0)
{
    return ProgramValueParam{name, index, arraySize, type, rows, columns, flags};
}

TEST(GlesUniformCache, LayoutAndFirstWrites)
{
    const ProgramValueParam params[] = {
        Param(1, 10, 4, 0, 1, 3),    // vec3[4]: 12 floats
        Param(2, 11, 0, 0, 4, 4, 1), // mat4: 16 floats
        Param(3, 12, 0, 0, 3, 3, 1), // mat3: 9 floats, cached only
        Param(4, 13, 0, 1, 1, 1),    // int
    };
    GlesUniformCache cache;
    std::vector<int32_t> locations;
    cache.Build(params, 4, locations);
    EXPECT_EQ((std::vector<int32_t>{10, 11, 12, 13}), locations);
    EXPECT_EQ(0u, cache.GetEntry(0).offset);
    EXPECT_EQ(12u, cache.GetEntry(1).offset);
    EXPECT_EQ(28u, cache.GetEntry(2).offset);
    EXPECT_EQ(37u, cache.GetEntry(3).offset);
    EXPECT_EQ(38u, cache.GetValueCount());
    EXPECT_TRUE(std::isnan(cache.GetValues(1)[5]));

    const int32_t zero = 0;
    EXPECT_TRUE(cache.SetValue(3, params[3], &zero, 7)) << "the first write of 0 is a change";
    EXPECT_EQ(7u, cache.GetEntry(3).stamp);
    EXPECT_FALSE(cache.SetValue(3, params[3], &zero, 8));
    EXPECT_EQ(7u, cache.GetEntry(3).stamp);
    EXPECT_FALSE(cache.SetValue(9, params[3], &zero, 8)) << "no such entry";
    // A parameter larger than the slots it was built with is refused.
    EXPECT_FALSE(cache.SetValue(3, params[1], std::vector<float>(16, 1.0f).data(), 9));
}

// Values reach the program through the upload, and only changed ones are sent again.
TEST(GlesUniformCache, UploadsChangedValuesIntoTheProgram)
{
    if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
        GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlesApi& api = device.GetApi();
    GlslProgramGLES program(api);
    ASSERT_TRUE(program.Create(ReadGlesTestShader("UniformColor300es.glsl").c_str(), "UniformColor"));
    const GLint colorLocation = api.glGetUniformLocation(program.GetGLProgram(), "_Color");
    const GLint scaleLocation = api.glGetUniformLocation(program.GetGLProgram(), "_Scale");
    ASSERT_GE(colorLocation, 0);
    ASSERT_GE(scaleLocation, 0);
    const ProgramValueParam params[] = {Param(1, colorLocation, 0, 0, 1, 4),
                                        Param(2, scaleLocation, 2, 0, 1, 1)};
    GlesUniformCache cache;
    std::vector<int32_t> locations;
    cache.Build(params, 2, locations);

    const float color[] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float scale[] = {0.0f, 1.0f};
    cache.SetValue(0, params[0], color, 1);
    cache.SetValue(1, params[1], scale, 1);
    api.UseProgram(program.GetGLProgram());
    EXPECT_EQ(2, cache.Upload(api, params, locations.data(), 1));
    EXPECT_EQ(0, cache.Upload(api, params, locations.data(), 2)) << "nothing changed since stamp 2";
    const float half[] = {0.0f, 0.5f};
    cache.SetValue(1, params[1], half, 2);
    EXPECT_EQ(1, cache.Upload(api, params, locations.data(), 2));

    // The lower-left pixel shows green scaled by the second array element.
    DrawTriangleFrame(device, &program);
    const std::vector<uint8_t> pixels = ReadBackBuffer(device);
    EXPECT_EQ(0, pixels[0]);
    EXPECT_NEAR(128, pixels[1], 1);
    EXPECT_EQ(0, pixels[2]);
}
} // namespace
