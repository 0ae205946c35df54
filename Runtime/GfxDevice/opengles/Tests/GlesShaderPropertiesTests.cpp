// Per-draw property sheets over a pass's values, read back from Mesa: four 16-pixel columns drawn with a
// program writing _Color times _MainTex, whose expected colours are worked out by hand from a 1x1 texel.
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr TextureID kWhiteTexture = 957101;
constexpr TextureID kTexelTexture = 957102;
constexpr uint32_t kFormatRGBA8 = 8;
// Material colour A (times the material's white texture), sheet colour B and the sheet's texel T; every
// product below is a whole number of 255ths.
constexpr float kMaterialColor[4] = {0.2f, 1.0f, 0.6f, 1.0f};
constexpr float kSheetColor[4] = {0.5f, 0.25f, 1.0f, 1.0f};
constexpr uint8_t kTexel[4] = {200, 100, 60, 255};
constexpr std::array<int, 4> kMaterialOnly = {51, 255, 153, 255};      // A
constexpr std::array<int, 4> kSheetTimesTexel = {100, 25, 60, 255};    // B * T
constexpr std::array<int, 4> kMaterialTimesTexel = {40, 100, 36, 255}; // A * T

class GlesShaderPropertiesTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
            GTEST_SKIP() << "the shader is written for OpenGL ES 3";
        const uint8_t white[4] = {255, 255, 255, 255};
        device.UploadTexture2D(kWhiteTexture, 2, white, sizeof(white), 1, 1, kFormatRGBA8, 1, 0, 0);
        device.UploadTexture2D(kTexelTexture, 2, kTexel, sizeof(kTexel), 1, 1, kFormatRGBA8, 1, 0, 0);
        GlesSamplingState point;
        point.filter = 0;
        ASSERT_TRUE(device.SetTextureSampling(kWhiteTexture, point));
        ASSERT_TRUE(device.SetTextureSampling(kTexelTexture, point));
        const std::string text = ReadGlesTestShader("TintedTexture300es.glsl");
        ASSERT_TRUE(program.Create(text.c_str(), static_cast<uint32_t>(text.size()), "TintedTexture"));
        stages.programs[0] = &program;
        stages.parameters[0] = &program.GetParameters();
        material.SetVector(FastPropertyName("_Color"), kMaterialColor);
        material.SetTextureWithDimension(FastPropertyName("_MainTex"), kWhiteTexture, kTexDim2D);
        fullSheet.SetVector(FastPropertyName("_Color"), kSheetColor);
        fullSheet.SetTextureWithDimension(FastPropertyName("_MainTex"), kTexelTexture, kTexDim2D);
        textureSheet.SetTextureWithDimension(FastPropertyName("_MainTex"), kTexelTexture, kTexDim2D);
    }
    void TearDown() override
    {
        // No pass of this test's program stays bound.
        device.SetShadersThreadable(GfxShaderStages(), nullptr, nullptr);
        device.DeleteTexture(kWhiteTexture);
        device.DeleteTexture(kTexelTexture);
    }

    // Binds the program with the material's values, the way a pass is applied on each kind of device.
    void ApplyPass(GfxDevice& target)
    {
        GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&target);
        if (threadable == nullptr)
        {
            target.SetShadersMainThread(stages, &material, nullptr);
            return;
        }
        dynamic_array<uint8_t> values(kMemTempAlloc);
        program.GetParameters().WriteValues(&material, nullptr, nullptr, values, 0, nullptr, nullptr);
        const uint8_t* buffers[kGfxShaderStageCount] = {values.data()};
        const uint32_t sizes[kGfxShaderStageCount] = {static_cast<uint32_t>(values.size())};
        threadable->SetShadersThreadable(stages, buffers, sizes);
    }

    // Column 0: a pass and the full sheet. Column 1: the pass again, no sheet. Columns 2 and 3: one pass,
    // the full sheet for column 2, then the texture-only sheet for column 3.
    std::vector<uint8_t> DrawColumns(GfxDevice& target)
    {
        std::vector<float> vertices;
        for (int column = 0; column < 4; ++column)
        {
            const float left = -1.0f + 0.5f * column, right = left + 0.5f;
            const float corners[6][2] = {{left, -1},  {right, -1}, {left, 1},
                                         {right, -1}, {right, 1},  {left, 1}};
            for (const auto& xy : corners)
                vertices.insert(vertices.end(), {xy[0], xy[1], 0.5f, 0.5f});
        }
        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(vertices.size() * sizeof(float));
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = target.CreateBuffer(desc, vertices.data(), 0);
        static GlesVertexDeclaration declaration;
        declaration.channels[0].dimension = 2;
        declaration.channels[3].dimension = 2;
        declaration.channels[3].offset = 8;
        GfxVertexStream stream;
        stream.buffer = buffer;
        stream.stride = 16;
        const auto draw = [&](int column)
        {
            GfxDrawRange range;
            range.firstVertex = 6 * column;
            range.vertexCount = 6;
            target.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 0x9);
        };

        target.BeginFrame();
        target.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        ApplyPass(target);
        target.SetShaderProperties(fullSheet);
        draw(0);
        ApplyPass(target);
        draw(1);
        ApplyPass(target);
        target.SetShaderProperties(fullSheet);
        draw(2);
        target.SetShaderProperties(textureSheet);
        draw(3);
        target.EndFrame();
        target.DeleteBuffer(buffer);
        return ReadBackBuffer(target);
    }

    static int CountInColumn(const std::vector<uint8_t>& pixels, int column, const std::array<int, 4>& rgba)
    {
        int count = 0;
        for (int y = 0; y < kGlesTestSize; ++y)
            for (int x = column * 16; x < column * 16 + 16; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * kGlesTestSize + x) * 4];
                count += p[0] == rgba[0] && p[1] == rgba[1] && p[2] == rgba[2] && p[3] == rgba[3];
            }
        return count;
    }

    static void ExpectColumns(const std::vector<uint8_t>& pixels)
    {
        EXPECT_EQ(1024, CountInColumn(pixels, 0, kSheetTimesTexel));
        EXPECT_EQ(1024, CountInColumn(pixels, 1, kMaterialOnly));
        EXPECT_EQ(1024, CountInColumn(pixels, 2, kSheetTimesTexel));
        EXPECT_EQ(1024, CountInColumn(pixels, 3, kMaterialTimesTexel));
    }

    GpuProgramGLES program{device.GetApi()};
    GfxShaderStages stages;
    ShaderPropertySheet material{kMemShader};
    ShaderPropertySheet fullSheet{kMemShader};
    ShaderPropertySheet textureSheet{kMemShader};
};

TEST_F(GlesShaderPropertiesTest, SheetReplacesOnlyItsValuesUntilTheNextPass)
{
    ExpectColumns(DrawColumns(device));
}

TEST_F(GlesShaderPropertiesTest, SheetReachesTheProgramThroughTheClient)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "rendering thread" : "client calling the device");
        // The previous frame's bytes must not pass for this one's.
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        std::vector<uint8_t> pixels;
        {
            GfxDeviceClient client(kMemGfxDevice, 0, threaded);
            client.InitFromRealDevice(&device);
            pixels = DrawColumns(client);
            client.AcquireThreadOwnership();
        }
        ExpectColumns(pixels);
    }
}
} // namespace
