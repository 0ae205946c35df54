#include <gtest/gtest.h>
#include <array>
#include <cstring>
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

namespace
{
// Values applied to the program reach GL at the next draw, once per variant; unchanged values are not
// sent again.
TEST_F(GlslProgramVariantTest, AppliedValuesAreUploadedOncePerVariantBeforeDraws)
{
    const char* version = IsDesktopGLLevel(GetGlesTestLevel()) ? "#version 330\n" : "#version 300 es\n";
    const std::string source = std::string(version) + R"(#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = _Color; }
#endif
)";
    ASSERT_TRUE(program.Create(source.c_str(), "AppliedColor"));
    ProgramParameterSet params;
    params.AddVectorParam("_Color", 0, 0, kGlslParamTypeFloat, 4, -1, -1, nullptr);
    params.Finalize();
    program.SetParameters(&params);

    auto apply = [&](float r, float g, float b)
    {
        std::vector<uint8_t> bytes;
        auto u32 = [&](uint32_t v)
        { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
        u32(1u << 16 | 0u);
        for (float f : {r, g, b, 1.0f})
        {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            u32(bits);
        }
        for (uint32_t word : {0xFFFFu, 0u, 0xFFFFFFFFu, 0u})
            u32(word);
        std::vector<GfxTextureBinding> textures;
        return program.ApplyParameters(bytes.data(), bytes.size(), device.GetConstantBuffers(), true,
                                       textures);
    };
    ASSERT_TRUE(apply(0, 1, 0));
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));
    // Nothing changed since: nothing to send.
    EXPECT_EQ(0, program.PrepareForDraw(0));
    ASSERT_TRUE(apply(0, 1, 0));
    EXPECT_EQ(0, program.PrepareForDraw(0));
    ASSERT_TRUE(apply(1, 0, 0));
    EXPECT_EQ(1, program.PrepareForDraw(0));
    // A new variant receives the current values at its first draw.
    EXPECT_EQ(1, program.PrepareForDraw(8));
    EXPECT_EQ(0, program.PrepareForDraw(8));
    device.SetInstancingArraySize(8);
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {255, 0, 0, 255}));
}
} // namespace
