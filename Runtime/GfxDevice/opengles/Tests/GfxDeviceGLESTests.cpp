#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
struct PixelCounts
{
    int red = 0, blue = 0, other = 0;
};

PixelCounts CountPixels(const std::vector<uint8_t>& pixels)
{
    PixelCounts counts;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        const uint8_t* p = &pixels[i];
        if (p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255)
            ++counts.red;
        else if (p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 255)
            ++counts.blue;
        else
            ++counts.other;
    }
    return counts;
}

// A blue clear and a red triangle over the lower-left half (its hypotenuse runs through pixel centres,
// which the fill rule leaves outside), drawn through the device.
class GlesFrameTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();

    void DrawFrame(GlslProgramGLES* program) { DrawTriangleFrame(device, program); }

    std::vector<uint8_t> Screenshot()
    {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(device.CaptureScreenshot(pixels, width, height));
        EXPECT_EQ(kGlesTestSize, width);
        EXPECT_EQ(kGlesTestSize, height);
        return pixels;
    }
};

TEST_F(GlesFrameTest, BlueClearAndRedLowerLeftTriangleCoverExactPixelCounts)
{
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
    EXPECT_EQ(1u, program.GetChannelMask());
    const uint32_t batches = device.GetFrameStats().batches;
    DrawFrame(&program);
    EXPECT_EQ(batches + 1, device.GetFrameStats().batches);

    const std::vector<uint8_t> pixels = Screenshot();
    const PixelCounts counts = CountPixels(pixels);
    EXPECT_EQ(2016, counts.red);
    EXPECT_EQ(2080, counts.blue);
    EXPECT_EQ(0, counts.other);
    // Rows run top-down: the bottom-left pixel is red, the top-left and bottom-right corners on the
    // hypotenuse's far side stay blue.
    const size_t row = kGlesTestSize * 4;
    EXPECT_EQ(255, pixels[(kGlesTestSize - 1) * row + 0]);
    EXPECT_EQ(255, pixels[0 + 2]);
    EXPECT_EQ(255, pixels[(kGlesTestSize - 1) * row + (kGlesTestSize - 1) * 4 + 2]);
}

TEST_F(GlesFrameTest, ProgramThatFailedToBuildNeverDrawsAndIsLoggedOnce)
{
    GlslProgramGLES broken(device.GetApi());
    {
        LogCapture capture;
        EXPECT_FALSE(broken.Create("#version 100\n#ifdef VERTEX\nthis is not GLSL\n#endif\n"
                                   "#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
                                   "Broken"));
        EXPECT_TRUE(capture.Has("compiling the vertex stage of 'Broken' failed", kLogModeError));
        GlslProgramGLES stageless(device.GetApi());
        EXPECT_FALSE(
            stageless.Create("#version 100\nvoid main() {}\n#ifdef VERTEX\n \n#endif\n", "Stageless"));
        EXPECT_TRUE(capture.Has("'Stageless' has no vertex or no fragment stage", kLogModeError));
    }
    // A working program is bound first: the broken one must not draw with it.
    GlslProgramGLES working(device.GetApi());
    ASSERT_TRUE(working.Create(ReadSolidRedShader().c_str(), "SolidRed"));
    device.SetProgram(&working);

    LogCapture capture;
    const uint32_t skipped = device.GetSkippedDrawCount();
    DrawFrame(&broken);
    DrawFrame(&broken);
    EXPECT_EQ(skipped + 2, device.GetSkippedDrawCount());
    EXPECT_EQ(1u, capture.Count("draw skipped"));
    const PixelCounts counts = CountPixels(Screenshot());
    EXPECT_EQ(kGlesTestSize * kGlesTestSize, counts.blue);
}

TEST_F(GlesFrameTest, FragmentStageWithoutPrecisionGetsOne)
{
    if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
        GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    std::string source = ReadGlesTestShader("SolidRed300es.glsl");
    const size_t precision = source.find("precision mediump float;\n");
    ASSERT_NE(std::string::npos, precision);
    source.erase(precision, std::strlen("precision mediump float;\n"));
    source.replace(source.find("out mediump vec4"), std::strlen("out mediump vec4"), "out vec4");
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(source.c_str(), "NoPrecision"));
    DrawFrame(&program);
    EXPECT_EQ(2016, CountPixels(Screenshot()).red);
}

// A channel the mesh lacks (colour, on the stream one past the mesh's) reads the default vertex buffer:
// its white element, so the triangle draws white.
TEST_F(GlesFrameTest, MissingChannelsReadTheDefaultVertexBuffer)
{
    if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
        GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadGlesTestShader("VertexColor300es.glsl").c_str(), "VertexColor"));
    EXPECT_EQ(0x5u, program.GetChannelMask());
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc, corners, 0);
    GlesVertexDeclaration declaration;
    declaration.channels[0].dimension = 2;
    declaration.channels[2] = GlesVertexChannel{1, 4, kGlesVertexUNorm8, 0, 8};
    GfxVertexStream stream{buffer, 8, 0};
    GfxDrawRange range;
    range.vertexCount = 3;
    device.BeginFrame();
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    device.SetProgram(&program);
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 0x5);
    device.SetProgram(nullptr);
    device.EndFrame();
    device.DeleteBuffer(buffer);
    int white = 0;
    const std::vector<uint8_t> pixels = Screenshot();
    for (size_t i = 0; i < pixels.size(); i += 4)
        white += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
    EXPECT_EQ(2016, white);
}

// Consecutive draws with the same declaration skip setting up the attribute arrays only while nothing
// changed: a second buffer, a buffer deleted and replaced (GL may hand its name out again) and a blit in
// between must each draw their own triangle.
TEST_F(GlesFrameTest, RepeatedVertexInputIsReusedOnlyWhileItIsTheSame)
{
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
    const float lowerLeft[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    const float upperRight[] = {1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
    auto makeBuffer = [&](const float* corners)
    {
        GfxBufferDesc desc;
        desc.size = sizeof(lowerLeft);
        desc.target = kGfxBufferTargetVertex;
        return device.CreateBuffer(desc, corners, 0);
    };
    GlesVertexDeclaration declaration;
    declaration.channels[0].dimension = 2;
    GfxDrawRange range;
    range.vertexCount = 3;
    auto draw = [&](GfxBuffer* buffer)
    {
        GfxVertexStream stream{buffer, 8, 0};
        device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 0x1);
    };
    auto redAfter = [&](auto&& drawing)
    {
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        device.SetProgram(&program);
        drawing();
        device.SetProgram(nullptr);
        device.EndFrame();
        return CountPixels(Screenshot()).red;
    };
    GfxBuffer* a = makeBuffer(lowerLeft);
    GfxBuffer* b = makeBuffer(upperRight);
    const int redA = redAfter([&] { draw(a); });
    const int redB = redAfter([&] { draw(b); });
    EXPECT_EQ(2016, redA);
    EXPECT_GT(redB, 2000);
    EXPECT_EQ(redA + redB, redAfter(
                               [&]
                               {
                                   draw(a);
                                   draw(b);
                               }));
    EXPECT_EQ(redA, redAfter(
                        [&]
                        {
                            draw(a);
                            draw(a);
                        }));

    // The same draw again after the first buffer was deleted and a new one made.
    EXPECT_EQ(redA, redAfter([&] { draw(a); }));
    device.DeleteBuffer(a);
    GfxBuffer* c = makeBuffer(upperRight);
    EXPECT_EQ(redB, redAfter([&] { draw(c); }));

    // A blit sets up attribute 0 for itself between two draws of one buffer: a green 8 x 8 corner that the
    // upper-right triangle does not reach.
    constexpr TextureID kGreen = 964351;
    const uint8_t green[4] = {0, 255, 0, 255};
    device.UploadTexture2D(kGreen, 2, green, sizeof(green), 1, 1, 4, 1, 0, 0);
    EXPECT_EQ(redB, redAfter(
                        [&]
                        {
                            draw(c);
                            device.SetViewport(GfxRect{0, 0, kGlesTestSize, kGlesTestSize});
                            EXPECT_TRUE(device.BlitTextureRect(kGreen, 0, false, 1, 1, GfxRect{0, 0, 1, 1},
                                                               GfxRect{0, 0, 8, 8}));
                            device.SetProgram(&program);
                            draw(c);
                        }));
    EXPECT_EQ(64, CountGlesPixels(ReadBackBuffer(device), {0, 255, 0, 255}));
    device.DeleteTexture(kGreen);
    device.DeleteBuffer(b);
    device.DeleteBuffer(c);
}

// Declarations the device makes from channel layouts (four bytes a channel: stream, offset, format,
// dimension) read every normalised and float component format: a triangle whose position and colour are
// stored in the case's formats draws 2016 magenta pixels, as the same triangle in floats does.
TEST_F(GlesFrameTest, DeclarationsFromLayoutsReadTheComponentFormats)
{
    if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
        GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadGlesTestShader("VertexColor300es.glsl").c_str(), "VertexColor"));
    enum Format : uint8_t
    {
        kFloat = 0,
        kHalf = 1,
        kColor = 2,
        kUNorm8 = 3,
        kSNorm8 = 4,
        kUNorm16 = 5,
        kSNorm16 = 6,
    };
    // Components of -1, 0 and 1 in each format (unsigned formats only get 0 and 1).
    auto append = [](std::vector<uint8_t>& out, Format format, float value)
    {
        auto put = [&out](const void* bytes, size_t size)
        {
            const uint8_t* b = static_cast<const uint8_t*>(bytes);
            out.insert(out.end(), b, b + size);
        };
        const int sign = value > 0 ? 1 : value < 0 ? -1 : 0;
        switch (format)
        {
        case kFloat:
            put(&value, 4);
            break;
        case kHalf:
        {
            const uint16_t h = sign == 0 ? 0 : sign > 0 ? 0x3C00 : 0xBC00;
            put(&h, 2);
            break;
        }
        case kColor:
        case kUNorm8:
        {
            const uint8_t u = sign > 0 ? 255 : 0;
            put(&u, 1);
            break;
        }
        case kSNorm8:
        {
            const int8_t v = static_cast<int8_t>(127 * sign);
            put(&v, 1);
            break;
        }
        case kUNorm16:
        {
            const uint16_t u = sign > 0 ? 65535 : 0;
            put(&u, 2);
            break;
        }
        case kSNorm16:
        {
            const int16_t v = static_cast<int16_t>(32767 * sign);
            put(&v, 2);
            break;
        }
        }
    };
    auto size = [](Format format) {
        return format == kFloat ? 4 : format == kHalf || format >= kUNorm16 ? 2 : 1;
    };
    struct Case
    {
        Format position, color;
    };
    const Case cases[] = {{kFloat, kColor}, {kSNorm16, kUNorm8}, {kSNorm8, kUNorm16},
                          {kHalf, kHalf},   {kSNorm16, kFloat},  {kFloat, kSNorm8}};
    const float corners[3][2] = {{-1, -1}, {1, -1}, {-1, 1}};
    const float magenta[4] = {1, 0, 1, 1};
    for (const Case& c : cases)
    {
        // Each component is padded to four bytes per channel so that every attribute starts aligned.
        const uint32_t positionBytes = (2 * size(c.position) + 3) & ~3u;
        const uint32_t colorBytes = (4 * size(c.color) + 3) & ~3u;
        const uint32_t stride = positionBytes + colorBytes;
        std::vector<uint8_t> vertices;
        for (const auto& corner : corners)
        {
            const size_t start = vertices.size();
            append(vertices, c.position, corner[0]);
            append(vertices, c.position, corner[1]);
            vertices.resize(start + positionBytes);
            for (float component : magenta)
                append(vertices, c.color, component);
            vertices.resize(start + stride);
        }
        uint8_t layoutBytes[32] = {};
        layoutBytes[0 * 4 + kVertexLayoutFormatByte] = c.position;
        layoutBytes[0 * 4 + kVertexLayoutDimensionByte] = 2;
        layoutBytes[2 * 4 + kVertexLayoutOffsetByte] = static_cast<uint8_t>(positionBytes);
        layoutBytes[2 * 4 + kVertexLayoutFormatByte] = c.color;
        layoutBytes[2 * 4 + kVertexLayoutDimensionByte] = 4;
        VertexChannelsLayout layout;
        std::memcpy(layout.words, layoutBytes, sizeof(layoutBytes));
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        ASSERT_NE(nullptr, declaration);
        EXPECT_EQ(declaration, device.GetVertexDeclaration(layout)) << "one declaration a layout";

        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(vertices.size());
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* buffer = device.CreateBuffer(desc, vertices.data(), 0);
        GfxVertexStream stream{buffer, stride, 0};
        GfxDrawRange range;
        range.vertexCount = 3;
        device.BeginFrame();
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        device.SetProgram(&program);
        device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration, 0x5);
        device.SetProgram(nullptr);
        device.EndFrame();
        device.DeleteBuffer(buffer);
        int painted = 0;
        const std::vector<uint8_t> pixels = Screenshot();
        for (size_t i = 0; i < pixels.size(); i += 4)
            painted += pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 255;
        EXPECT_EQ(2016, painted) << "position format " << int(c.position) << ", colour format "
                                 << int(c.color);
    }
}

// Immediate-mode vertices reach the program through the device's declaration of the immediate layout:
// a magenta triangle between Begin and End covers the lower-left half.
TEST_F(GlesFrameTest, ImmediateTrianglesDrawThroughTheImmediateDeclaration)
{
    if (GetGlesTestLevel() == kGLLevelES20 || IsDesktopGLLevel(GetGlesTestLevel()))
        GTEST_SKIP() << "the shader is written for OpenGL ES 3";
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadGlesTestShader("VertexColor300es.glsl").c_str(), "VertexColor"));
    LogCapture log;
    device.BeginFrame();
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    device.SetProgram(&program);
    device.ImmediateBegin(kGfxPrimitiveTriangles, kGfxImmediateAllChannels);
    device.ImmediateColor(1.0f, 0.0f, 1.0f, 1.0f);
    device.ImmediateVertex(-1.0f, -1.0f, 0.0f);
    device.ImmediateVertex(1.0f, -1.0f, 0.0f);
    device.ImmediateVertex(-1.0f, 1.0f, 0.0f);
    device.ImmediateEnd();
    device.SetProgram(nullptr);
    device.EndFrame();
    int painted = 0;
    const std::vector<uint8_t> pixels = Screenshot();
    for (size_t i = 0; i < pixels.size(); i += 4)
        painted += pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 255;
    EXPECT_EQ(2016, painted) << log.Messages();
}

TEST_F(GlesFrameTest, ReadbackChecksTheDestinationRectangle)
{
    std::vector<uint8_t> storage(8 * 8 * 4);
    GfxImage image;
    image.data = storage.data();
    image.width = 8;
    image.height = 8;
    image.rowBytes = 32;
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, 8, 8, 0, 0));
    EXPECT_TRUE(device.ReadbackImage(image, 10, 10, 4, 4, 4, 4));
    EXPECT_FALSE(device.ReadbackImage(image, 0, 0, 8, 8, 1, 0));
    EXPECT_FALSE(device.ReadbackImage(image, 0, 0, 0, 8, 0, 0));
    EXPECT_FALSE(device.ReadbackImage(image, 0, 0, 4, 4, -1, 0));
    image.rowBytes = 16;
    EXPECT_FALSE(device.ReadbackImage(image, 0, 0, 4, 4, 0, 0));
}

TEST(GlesDeviceCreation, FailedContextFailsCreationWithItsMessage)
{
    GlesContextServices services;
    services.createContext = [](GLContextLevel, std::string* error) -> void*
    {
        *error = "no surfaceless display";
        return nullptr;
    };
    services.getProcAddress = [](const char*) -> void* { return nullptr; };
    LogCapture capture;
    EXPECT_EQ(nullptr, CreateGfxDeviceGLES(kGLLevelES30, services));
    EXPECT_TRUE(capture.Has("creating the GL context failed: no surfaceless display", kLogModeError));
}

TEST(GlesDeviceCreation, RendererKindsChooseTheirLevel)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int api;
        GLContextLevel level;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES20, 3, kGLLevelES20},     {kGfxRendererOpenGLES3x, 2, kGLLevelES20},
        {kGfxRendererOpenGLES3x, 3, kGLLevelES30},     {kGfxRendererOpenGLES3x, 0, kGLLevelES31AEP},
        {kGfxRendererOpenGLESCompat, 0, kGLLevelGL45}, {kGfxRendererMetal, 3, kGLLevelUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, GetGLContextLevelForRenderer(c.renderer, c.api)) << c.renderer << " " << c.api;
}
} // namespace

#include "Classes/FrameStats.h"
#include "Platform/Host/GL/HostGles.h"

namespace
{
TEST(GlesHostPresent, FrameCountersReachTheShellStatistics)
{
    EXPECT_NE(nullptr, MakeHostGlesContextServices(64, 64).present);
    GfxFrameStats counters;
    counters.batches = 3;
    counters.drawCalls = 5;
    counters.triangles = 0x1'0000'0000ull; // beyond the shell's field: clamped
    counters.vertices = 12;
    counters.dynamicBatches = 2;
    counters.dynamicBatchedMeshes = 7;
    FrameStats stats;
    FillShellFrameStats(counters, stats);
    EXPECT_EQ(3, stats.batchCount);
    EXPECT_EQ(5, stats.drawCallCount);
    EXPECT_EQ(0x7FFFFFFF, stats.triangleCount);
    EXPECT_EQ(12, stats.vertexCount);
    EXPECT_EQ(2, stats.dynamicBatchCount);
    EXPECT_EQ(7, stats.dynamicBatchedDrawCalls);
    EXPECT_EQ(0, stats.updateTime);
}
} // namespace
