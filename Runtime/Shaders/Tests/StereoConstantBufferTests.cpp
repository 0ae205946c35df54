// The built-in stereo constant buffers and how the variant builder marks them on the device that binds them
// itself (the recording device stands in for it).
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/StereoConstantBuffers.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
TEST(StereoConstantBuffers, NamesAndSizesAsTheEngineFillsThem)
{
    const struct
    {
        const char* name;
        int32_t size;
    } expected[kBuiltinStereoBufferCount] = {
        {"VelmoStereoGlobals", 1088},
        {"VelmoStereoGlobals_LeftRight", 1088},
        {"VelmoStereoEyeIndex", 16},
        {"VelmoEyeIndex_Left", 16},
        {"VelmoEyeIndex_Right", 16},
        {"VelmoStereoEyeIndices", 32},
        {"VelmoStereoEyeIndices_LeftRight", 32},
        {"VelmoDrawCallInfo", 16},
    };
    const BuiltinStereoConstantBuffer* records = GetBuiltinStereoConstantBuffers();
    for (int i = 0; i < kBuiltinStereoBufferCount; ++i)
    {
        EXPECT_STREQ(expected[i].name, FastPropertyName::GetName(records[i].name)) << i;
        EXPECT_EQ(expected[i].size, records[i].size) << i;
        EXPECT_EQ(i, FindBuiltinStereoConstantBuffer(FastPropertyName::InitId(expected[i].name)));
    }
    EXPECT_EQ(-1, FindBuiltinStereoConstantBuffer(FastPropertyName::InitId("VelmoPerDraw")));
    EXPECT_STREQ("VelmoEyeIndex_Right",
                 FastPropertyName::GetName(records[kStereoEyeIndexBufferFirst + 1].name));
}

TEST(StereoConstantBuffers, VariantsMarkStereoBuffersOfTheExpectedSize)
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    const GfxDeviceSetupHooks* previousHooks = SetGfxDeviceSetupHooks(&hooks);
    const int previousMode = GetGfxThreadingModeSetting();
    SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    ASSERT_EQ(kGfxRendererMetal, GetGfxDevice().GetRenderer());
    SerializedSubProgram record;
    const struct
    {
        const char* name;
        int32_t size;
        int32_t kind;
    } buffers[] = {
        {"VelmoStereoGlobals", 1088, 2}, {"VelmoStereoEyeIndex", 12, 2},
        {"VelmoDrawCallInfo", 32, 0},    {"VelmoStereoGlobals_LeftRight", 1088, 0},
        {"VelmoPerMaterial", 64, 0},     {"VelmoInstancingProps", 64, 1},
    };
    for (const auto& b : buffers)
    {
        SerializedConstantBuffer buffer;
        buffer.name = b.name;
        buffer.size = b.size;
        record.constantBuffers.push_back(buffer);
    }
    ShaderBuildSource source;
    source.name = "Tests/Stereo";
    LogCapture capture;
    ShaderLabSubProgram* variant = ShaderLabSubProgram::CreateFromSerialized(record, nullptr, source);
    ASSERT_NE(nullptr, variant);
    ASSERT_EQ(std::size(buffers), variant->constantBufferUsage.size());
    for (size_t i = 0; i < std::size(buffers); ++i)
        EXPECT_EQ(buffers[i].kind, variant->constantBufferUsage[i]) << buffers[i].name;
    // The eye index rounds up to 16 bytes; the draw-call information is twice its size.
    EXPECT_EQ(
        1, capture.Count("Expected size of VelmoDrawCallInfo constant buffer is 16, but found 32 in shader "
                         "'Tests/Stereo'. Stereo rendering may not work."))
        << capture.Messages();
    EXPECT_EQ(1, capture.Count("Stereo rendering may not work."));
    VELMO_DELETE(variant, kMemShader);
    DestroyGfxDevice();
    SetGfxThreadingModeSetting(previousMode);
    SetGfxDeviceSetupHooks(previousHooks);
}
} // namespace
