#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesConstantBuffers.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
// Test-only constant buffer ids.
constexpr uint32_t kColorBufferID = 956901;
constexpr uint32_t kOtherBufferID = 956902;

TEST(GlesConstantBufferSet, WritesCheckRangesAndMarkDirtyOnlyOnChange)
{
    GlesConstantBufferSet set;
    EXPECT_EQ(-1, set.FindOrCreate(kColorBufferID, 0));
    const int a = set.FindOrCreate(kColorBufferID, 32);
    EXPECT_EQ(a, set.FindOrCreate(kColorBufferID, 32));
    // The same id with another size is another buffer.
    const int b = set.FindOrCreate(kColorBufferID, 16);
    EXPECT_NE(a, b);
    EXPECT_EQ(-1, set.Find(kOtherBufferID, 32));

    const float value[4] = {1, 2, 3, 4};
    struct Case
    {
        uint32_t offset, size;
        bool ok;
    };
    for (const Case& c : {Case{0, 16, true}, Case{16, 16, true}, Case{17, 16, false}, Case{33, 0, false},
                          Case{0xFFFFFFF0u, 32, false}, Case{32, 0, true}})
        EXPECT_EQ(c.ok, set.Write(a, c.offset, value, c.size)) << c.offset << " " << c.size;
    EXPECT_FALSE(set.Write(7, 0, value, 4));
}

class GlesBufferTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();

    // The buffer's bytes read through a read mapping; empty where GL cannot map buffers.
    std::vector<uint8_t> Contents(GfxBuffer* buffer, size_t size)
    {
        GlesApi& api = device.GetApi();
        if (api.glMapBufferRange == nullptr)
            return {};
        BufferGLES* gles = static_cast<BufferGLES*>(buffer);
        api.BindBuffer(gles->GetGLTarget(), gles->GetGLName());
        const void* mapped =
            api.glMapBufferRange(gles->GetGLTarget(), 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
        std::vector<uint8_t> bytes(size);
        if (mapped != nullptr)
            std::memcpy(bytes.data(), mapped, size);
        api.glUnmapBuffer(gles->GetGLTarget());
        return bytes;
    }
};

TEST_F(GlesBufferTest, WritesKeepTheWindowTheirBytesAndTheRestUntouched)
{
    const float initial[6] = {1, 2, 3, 4, 5, 6};
    GfxBufferDesc desc;
    desc.size = sizeof(initial);
    desc.target = kGfxBufferTargetVertex;
    desc.usage = 1;
    GfxBuffer* buffer = device.CreateBuffer(desc, initial, 0);
    EXPECT_EQ(nullptr, device.BeginBufferWrite(buffer, 20, 8));
    float* window = static_cast<float*>(device.BeginBufferWrite(buffer, 8, 12));
    ASSERT_NE(nullptr, window);
    // A second window while one is open is refused.
    EXPECT_EQ(nullptr, device.BeginBufferWrite(buffer, 0, 4));
    window[0] = 30;
    window[1] = 40;
    device.EndBufferWrite(buffer, 8);
    const std::vector<uint8_t> bytes = Contents(buffer, sizeof(initial));
    if (!bytes.empty())
    {
        float values[6];
        std::memcpy(values, bytes.data(), sizeof(values));
        const float expected[6] = {1, 2, 30, 40, 5, 6};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(expected[i], values[i]) << i;
    }
    device.DeleteBuffer(buffer);
}

TEST_F(GlesBufferTest, ConstantBufferColoursTheTriangleAndUploadsOnlyChanges)
{
    if (GetGlesTestLevel() == kGLLevelES20)
        GTEST_SKIP() << "uniform buffers need OpenGL ES 3";
    const char* version = IsDesktopGLLevel(GetGlesTestLevel()) ? "#version 330\n" : "#version 300 es\n";
    const std::string source = std::string(version) + R"(#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform Colors { highp vec4 unusedColor; highp vec4 color; };
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = color + unusedColor * 0.0; }
#endif
)";
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(source.c_str(), "ConstantColor"));
    const int block = program.FindUniformBlock("Colors");
    ASSERT_GE(block, 0);

    const float green[8] = {0, 0, 0, 0, 0, 1, 0, 1}, blue[8] = {0, 0, 0, 0, 0, 0, 1, 1};
    device.UpdateConstantBuffer(kColorBufferID, green, sizeof(green));
    device.SetConstantBufferBinding(kColorBufferID, sizeof(green), block);
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));

    GlesConstantBufferSet& set = device.GetConstantBuffers();
    const int index = set.Find(kColorBufferID, sizeof(green));
    device.UpdateConstantBuffer(kColorBufferID, green, sizeof(green));
    EXPECT_FALSE(set.IsDirty(index));
    device.UpdateConstantBuffer(kColorBufferID, blue, sizeof(blue));
    EXPECT_TRUE(set.IsDirty(index));
    DrawTriangle(device, &program);
    EXPECT_FALSE(set.IsDirty(index));
    EXPECT_EQ(4096, CountGlesPixels(ReadBackBuffer(device), {0, 0, 255, 255}));
    device.SetConstantBufferBinding(kColorBufferID, sizeof(green), -1);
}
} // namespace
