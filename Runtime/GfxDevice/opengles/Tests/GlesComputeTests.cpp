#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCompute.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class GlesComputeTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    GfxBuffer* buffer = nullptr;

    void SetUp() override
    {
        const GLContextLevel level = GetGlesTestLevel();
        if (level != kGLLevelES31 && level != kGLLevelES31AEP && level < kGLLevelGL43)
            GTEST_SKIP() << "compute needs OpenGL ES 3.1 or OpenGL 4.3";
        GfxBufferDesc desc;
        desc.size = 256 * sizeof(uint32_t);
        desc.target = kGfxBufferTargetStructured;
        desc.usage = 1;
        buffer = device.CreateBuffer(desc, nullptr, 0);
    }
    void TearDown() override { device.DeleteBuffer(buffer); }

    static std::string Shader(const char* body)
    {
        const char* version = IsDesktopGLLevel(GetGlesTestLevel()) ? "#version 430\n" : "#version 310 es\n";
        return std::string(version) + "layout(local_size_x = 64) in;\n"
                                      "layout(std430, binding = 0) buffer Data { uint values[]; };\n"
                                      "void main() { uint i = gl_GlobalInvocationID.x; " + body + " }\n";
    }
    std::vector<uint32_t> Read(uint64_t count = 256, uint64_t offset = 0)
    {
        std::vector<uint32_t> values(count, 0xDEADBEEFu);
        device.GetComputeBufferData(buffer, values.data(), count * sizeof(uint32_t), offset);
        return values;
    }
};

TEST_F(GlesComputeTest, DispatchWritesTheBufferWithOneBarrierBeforeTheRead)
{
    GlesComputeProgram squares(device.GetApi()), increment(device.GetApi());
    ASSERT_TRUE(squares.Create(Shader("values[i] = i * i + 7u;").c_str(), "Squares"));
    ASSERT_TRUE(increment.Create(Shader("values[i] += 1u;").c_str(), "Increment"));
    const uint32_t issued = device.GetBarriers().GetIssuedCount();
    ASSERT_TRUE(device.DispatchCompute(squares, &buffer, 1, 4, 1, 1));
    // The second dispatch reads what the first wrote: one barrier between them, one before the read.
    ASSERT_TRUE(device.DispatchCompute(increment, &buffer, 1, 4, 1, 1));
    const std::vector<uint32_t> values = Read();
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(i * i + 8u, values[i]) << i;
    EXPECT_EQ(issued + 2, device.GetBarriers().GetIssuedCount());
    Read();
    EXPECT_EQ(issued + 2, device.GetBarriers().GetIssuedCount());

    // A part of the buffer at an offset.
    EXPECT_EQ((std::vector<uint32_t>{10u * 10u + 8u, 11u * 11u + 8u}), Read(2, 10 * sizeof(uint32_t)));
}

TEST_F(GlesComputeTest, OutOfRangeTransfersAndBrokenProgramsAreRefused)
{
    const uint32_t ones[4] = {1, 1, 1, 1};
    device.SetComputeBufferData(buffer, ones, sizeof(ones), 0);
    LogCapture capture;
    device.SetComputeBufferData(buffer, ones, sizeof(ones), 255 * sizeof(uint32_t));
    EXPECT_EQ(std::vector<uint32_t>(4, 0xDEADBEEFu), Read(4, 253 * sizeof(uint32_t)));
    EXPECT_EQ(std::vector<uint32_t>(2, 0xDEADBEEFu), Read(2, ~uint64_t(0) - 3));
    EXPECT_EQ(std::vector<uint32_t>(4, 1u), Read(4));
    EXPECT_EQ(3, capture.Count("outside the buffer"));

    GlesComputeProgram broken(device.GetApi());
    EXPECT_FALSE(broken.Create(Shader("values[i] = undefinedName;").c_str(), "Broken"));
    EXPECT_FALSE(device.DispatchCompute(broken, &buffer, 1, 1, 1, 1));
}
} // namespace
