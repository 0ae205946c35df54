#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// The vertex stage reads the last element of a uniform array sized by the instancing token (the text's own
// default is 2); LIMIT minus the size must stay positive, so sizes at or above it do not compile.
std::string InstancedColorShader()
{
    const char* version = IsDesktopGLLevel(GetGlesTestLevel()) ? "#version 330\n" : "#version 300 es\n";
    return std::string(version) + R"(#ifdef VERTEX
#ifndef VELMO_RUNTIME_INSTANCING_ARRAY_SIZE
#define VELMO_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
in highp vec4 in_POSITION0;
uniform highp vec4 colors[VELMO_RUNTIME_INSTANCING_ARRAY_SIZE];
uniform highp float unused[LIMIT - VELMO_RUNTIME_INSTANCING_ARRAY_SIZE];
out highp vec4 color;
void main()
{
    gl_Position = in_POSITION0;
    color = colors[VELMO_RUNTIME_INSTANCING_ARRAY_SIZE - 1] + vec4(unused[0]);
}
#endif
#ifdef FRAGMENT
precision mediump float;
in highp vec4 color;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = color;
}
#endif
)";
}

std::string WithLimit(std::string text, int limit)
{
    const size_t at = text.find("LIMIT");
    return text.replace(at, 5, std::to_string(limit));
}

class GlslProgramVariantTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlslProgramGLES program{device.GetApi()};

    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20)
            GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    }
    void TearDown() override { device.SetInstancingArraySize(0); }

    // Sets element `index` of `colors` in the variant for `size`, then draws the triangle with that size.
    std::vector<uint8_t> DrawWithColor(int size, int index, const float (&rgba)[4])
    {
        program.SelectVariant(size);
        const GLint location = program.GetUniformLocation(program.FindUniform("colors"));
        EXPECT_GE(location, 0);
        device.GetApi().UseProgram(program.GetGLProgram());
        device.GetApi().glUniform4fv(location + index, 1, rgba);
        device.SetInstancingArraySize(size);
        DrawTriangle(device, &program);
        return ReadBackBuffer(device);
    }
};

TEST_F(GlslProgramVariantTest, InstancingSizesBuildSortedVariantsFoundAgainWithoutCompiling)
{
    ASSERT_TRUE(program.Create(WithLimit(InstancedColorShader(), 100).c_str(), "Instanced"));
    // Reflection: the arrays by their names, with the sizes of the first variant.
    const int colors = program.FindUniform("colors");
    ASSERT_GE(colors, 0);
    EXPECT_EQ(2, program.GetUniforms()[colors].arraySize);
    EXPECT_EQ(-1, program.FindUniform("missing"));

    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(DrawWithColor(0, 1, green), {0, 255, 0, 255}));
    // Size 64 reads element 63: only the new variant's location for it makes the triangle red.
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(DrawWithColor(64, 63, red), {255, 0, 0, 255}));
    EXPECT_EQ(64, program.GetCurrentInstancingArraySize());
    EXPECT_EQ(2u, program.GetVariantCount());
    EXPECT_EQ(1u, program.GetCompiledVariantCount());

    // Back to the first variant by search; its uniform kept its value.
    EXPECT_TRUE(program.SelectVariant(0));
    EXPECT_FALSE(program.SelectVariant(0));
    device.SetInstancingArraySize(0);
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));
    EXPECT_TRUE(program.SelectVariant(16));
    EXPECT_EQ(3u, program.GetVariantCount());
    EXPECT_TRUE(program.SelectVariant(64));
    EXPECT_EQ(2u, program.GetCompiledVariantCount());
}

TEST_F(GlslProgramVariantTest, VariantThatFailsToBuildSkipsDrawsInsteadOfUsingAnotherSize)
{
    ASSERT_TRUE(program.Create(WithLimit(InstancedColorShader(), 40).c_str(), "Instanced"));
    const float green[4] = {0, 1, 0, 1};
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(DrawWithColor(0, 1, green), {0, 255, 0, 255}));

    const uint32_t skipped = device.GetSkippedDrawCount();
    {
        LogCapture log;
        device.SetInstancingArraySize(64);
        DrawTriangle(device, &program);
        DrawTriangle(device, &program);
        EXPECT_EQ(1, log.Count("draw skipped"));
        EXPECT_EQ(1, log.Count("GLSL: compiling"));
    }
    EXPECT_EQ(skipped + 2, device.GetSkippedDrawCount());
    EXPECT_EQ(0, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));
    EXPECT_EQ(1u, program.GetVariantCount());

    // The built size draws again.
    device.SetInstancingArraySize(0);
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));
}
} // namespace
