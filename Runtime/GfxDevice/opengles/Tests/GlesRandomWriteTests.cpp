#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCompute.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr TextureID kImageTarget = 964401;

class GlesRandomWriteTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();

    void SetUp() override
    {
        const GLContextLevel level = GetGlesTestLevel();
        if (level != kGLLevelES31 && level != kGLLevelES31AEP && level < kGLLevelGL43)
            GTEST_SKIP() << "random writes need OpenGL ES 3.1 or OpenGL 4.3";
    }
    void TearDown() override { device.ClearRandomWriteTargets(); }
    static const char* Version()
    {
        return IsDesktopGLLevel(GetGlesTestLevel()) ? "#version 430\n" : "#version 310 es\n";
    }
    // The red triangle's program whose pixel shader also runs `write`.
    static std::string PixelWriter(const char* declarations, const char* write)
    {
        return std::string(Version()) +
               "#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; "
               "}\n#endif\n"
               "#ifdef FRAGMENT\nprecision highp float;\n" +
               declarations + "\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { " + write +
               " SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n";
    }
    GfxBuffer* MakeBuffer(uint32_t target, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.usage = 1;
        return device.CreateBuffer(desc, nullptr, 0);
    }
    uint32_t ReadWord(GfxBuffer* buffer, uint64_t offset = 0)
    {
        uint32_t value = 0xDEADBEEFu;
        device.GetComputeBufferData(buffer, &value, 4, offset);
        return value;
    }
};

TEST_F(GlesRandomWriteTest, TargetIndicesAboveSevenAreRefused)
{
    device.SetRandomWriteTargetTexture(8, kImageTarget);
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());
    device.SetRandomWriteTargetBuffer(3, 1);
    device.SetRandomWriteTargetTexture(7, kImageTarget);
    EXPECT_EQ(7, device.GetHighestRandomWriteTarget());
    device.ClearRandomWriteTargets();
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());
}

// Every fragment of the triangle adds one to a storage buffer bound as random-write target: as many as
// its covered pixels.
TEST_F(GlesRandomWriteTest, PixelShadersCountIntoARandomWriteBuffer)
{
    GfxBuffer* counts = MakeBuffer(kGfxBufferTargetStructured, 16);
    const uint32_t zero[4] = {};
    device.SetComputeBufferData(counts, zero, sizeof(zero), 0);
    const uint32_t id = static_cast<BufferGLES*>(counts)->GetComputeBufferID();
    ASSERT_NE(0u, id);
    EXPECT_EQ(counts, device.FindComputeBuffer(id));
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(
        PixelWriter("layout(std430, binding = 0) buffer Fragments { uint count; };", "atomicAdd(count, 1u);")
            .c_str(),
        "CountFragments"));
    device.SetRandomWriteTargetBuffer(0, id);
    DrawTriangle(device, &program);
    EXPECT_EQ(uint32_t(kGlesTrianglePixels), ReadWord(counts));
    device.ClearRandomWriteTargets();
    device.DeleteBuffer(counts);
    EXPECT_EQ(nullptr, device.FindComputeBuffer(id));
}

TEST_F(GlesRandomWriteTest, PixelShadersWriteARandomWriteTexture)
{
    RenderSurfaceBase* surface =
        device.CreateRenderColorSurface(kImageTarget, kGlesTestSize, kGlesTestSize, 1, 1, 2, 8, 0);
    ASSERT_EQ(0u, surface->flags & kSurfaceCreationFailed);
    GfxRenderTargetSetup setup;
    setup.color[0] = surface;
    device.SetRenderTargets(setup);
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    GfxRenderTargetSetup backBuffer;
    backBuffer.color[0] = device.GetBackBufferColorSurface();
    device.SetRenderTargets(backBuffer);

    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(
        program.Create(PixelWriter("layout(rgba8, binding = 0) writeonly uniform highp image2D image;",
                                   "imageStore(image, ivec2(gl_FragCoord.xy), vec4(0.0, 1.0, 0.0, 1.0));")
                           .c_str(),
                       "WriteImage"));
    device.SetRandomWriteTargetTexture(0, kImageTarget);
    DrawTriangle(device, &program);
    device.ClearRandomWriteTargets();
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {255, 0, 0, 255}));
    device.SetRenderTargets(setup);
    EXPECT_EQ(kGlesTrianglePixels, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));
    device.SetRenderTargets(backBuffer);
    device.DestroyRenderSurface(surface);
}

// Counters share one staging buffer: a buffer displaced from its slot takes its counter home.
TEST_F(GlesRandomWriteTest, CountersMoveBetweenTheStagingSlotsAndTheirBuffers)
{
    GlesComputeProgram increment(device.GetApi());
    ASSERT_TRUE(increment.Create((std::string(Version()) +
                                  "layout(local_size_x = 64) in;\n"
                                  "layout(binding = 0, offset = 0) uniform atomic_uint counter;\n"
                                  "void main() { atomicCounterIncrement(counter); }\n")
                                     .c_str(),
                                 "Increment"));
    GfxBuffer* a = MakeBuffer(kGfxBufferTargetAppend | kGfxBufferTargetStructured, 16);
    GfxBuffer* b = MakeBuffer(kGfxBufferTargetCounter | kGfxBufferTargetStructured, 16);
    GfxBuffer* c = MakeBuffer(kGfxBufferTargetAppend | kGfxBufferTargetStructured, 16);
    GfxBuffer* result = MakeBuffer(kGfxBufferTargetStructured, 16);
    auto id = [](GfxBuffer* buffer) { return static_cast<BufferGLES*>(buffer)->GetComputeBufferID(); };
    GlesCounterStaging& staging = *device.GetCounterStaging();

    device.SetComputeBufferCounterValue(a, 5);
    ASSERT_TRUE(device.BindComputeBuffer(id(a), 0x7FFFFFFF, 0, 0, true, true));
    ASSERT_TRUE(device.DispatchCompute(increment, nullptr, 0, 2, 1, 1));
    ASSERT_TRUE(device.BindComputeBuffer(id(b), 0x7FFFFFFF, 0, 4, true, true));
    EXPECT_EQ(a, staging.GetSlot(0));
    EXPECT_EQ(b, staging.GetSlot(1));
    // Read while staged, then after c displaced it.
    ASSERT_TRUE(device.CopyComputeBufferCount(a, result, 0));
    ASSERT_TRUE(device.BindComputeBuffer(id(c), 0x7FFFFFFF, 0, 0, true, true));
    EXPECT_EQ(c, staging.GetSlot(0));
    ASSERT_TRUE(device.CopyComputeBufferCount(a, result, 4));
    ASSERT_TRUE(device.CopyComputeBufferCount(c, result, 8));
    EXPECT_FALSE(device.CopyComputeBufferCount(a, result, 13)); // past the end
    EXPECT_EQ(5u + 128u, ReadWord(result, 0));
    EXPECT_EQ(5u + 128u, ReadWord(result, 4));
    EXPECT_EQ(0u, ReadWord(result, 8));
    // A destroyed buffer leaves its slot.
    device.DeleteBuffer(c);
    EXPECT_EQ(nullptr, staging.GetSlot(0));
    for (GfxBuffer* buffer : {a, b, result})
        device.DeleteBuffer(buffer);
}

TEST_F(GlesRandomWriteTest, IndirectDispatchReadsItsGroupCountsFromABuffer)
{
    GlesComputeProgram count(device.GetApi());
    ASSERT_TRUE(count.Create((std::string(Version()) +
                              "layout(local_size_x = 64) in;\n"
                              "layout(std430, binding = 0) buffer Counts { uint invocations; };\n"
                              "void main() { atomicAdd(invocations, 1u); }\n")
                                 .c_str(),
                             "CountInvocations"));
    GfxBuffer* counts = MakeBuffer(kGfxBufferTargetStructured, 16);
    GfxBuffer* arguments = MakeBuffer(kGfxBufferTargetIndirectArgs, 16);
    const uint32_t groups[4] = {0, 3, 1, 1};
    device.SetComputeBufferData(arguments, groups, sizeof(groups), 0);
    const uint32_t zero = 0;
    device.SetComputeBufferData(counts, &zero, 4, 0);
    const uint32_t argumentsID = static_cast<BufferGLES*>(arguments)->GetComputeBufferID();
    ASSERT_TRUE(device.BindComputeBuffer(static_cast<BufferGLES*>(counts)->GetComputeBufferID(), 0, -1, -1,
                                         true, true));
    EXPECT_FALSE(device.DispatchComputeIndirect(count, 964499, 0));      // unknown buffer
    EXPECT_FALSE(device.DispatchComputeIndirect(count, argumentsID, 8)); // no room for three counts
    EXPECT_FALSE(device.DispatchComputeIndirect(count, argumentsID, 2)); // unaligned
    ASSERT_TRUE(device.DispatchComputeIndirect(count, argumentsID, 4));
    EXPECT_EQ(3u * 64u, ReadWord(counts));
    device.DeleteBuffer(counts);
    device.DeleteBuffer(arguments);
}

TEST_F(GlesRandomWriteTest, ComputeUniformsCutExcessDataAndRefuseTooLittle)
{
    GlesComputeProgram copy(device.GetApi());
    ASSERT_TRUE(copy.Create(
        (std::string(Version()) +
         "layout(local_size_x = 1) in;\n"
         "uniform highp mat4 matrix;\nuniform highp ivec2 pair;\n"
         "layout(std430, binding = 0) buffer Out { highp float values[18]; };\n"
         "void main() { for (int c = 0; c < 4; ++c) for (int r = 0; r < 4; ++r) "
         "values[c * 4 + r] = matrix[c][r]; values[16] = float(pair.x); values[17] = float(pair.y); }\n")
            .c_str(),
        "CopyUniforms"));
    const GLuint program = copy.GetGLProgram();
    const GLint matrix = device.GetApi().glGetUniformLocation(program, "matrix");
    const GLint pair = device.GetApi().glGetUniformLocation(program, "pair");
    ASSERT_GE(matrix, 0);
    float values[20];
    for (int i = 0; i < 20; ++i)
        values[i] = float(i + 1);
    const int32_t ints[2] = {-7, 9};
    EXPECT_FALSE(device.SetComputeUniform(copy, matrix, 0, 4, 4, 1, 12 * 4, values));
    EXPECT_TRUE(device.SetComputeUniform(copy, matrix, 0, 4, 4, 1, 20 * 4, values));
    EXPECT_TRUE(device.SetComputeUniform(copy, pair, 1, 2, 1, 1, sizeof(ints), ints));
    GfxBuffer* out = MakeBuffer(kGfxBufferTargetStructured, 18 * 4);
    ASSERT_TRUE(device.DispatchCompute(copy, &out, 1, 1, 1, 1));
    float result[18] = {};
    device.GetComputeBufferData(out, result, sizeof(result), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], result[i]) << i;
    EXPECT_EQ(-7.0f, result[16]);
    EXPECT_EQ(9.0f, result[17]);
    device.DeleteBuffer(out);
}
} // namespace
