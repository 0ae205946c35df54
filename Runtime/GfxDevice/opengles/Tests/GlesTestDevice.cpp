#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"

namespace
{
GfxDeviceGLES* gDevice = nullptr;

class GlesTestEnvironment : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        if (gDevice != nullptr)
            VELMO_DELETE(gDevice, kMemGfxDevice);
        gDevice = nullptr;
    }
};
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new GlesTestEnvironment);
} // namespace

GLContextLevel GetGlesTestLevel()
{
    const char* text = std::getenv("VELMO_GLES_TEST_LEVEL");
    const int value = text != nullptr ? std::atoi(text) : 2;
    switch (value)
    {
    case 1:
        return kGLLevelES20;
    case 3:
        return kGLLevelES31;
    case 12:
        return kGLLevelGL45;
    default:
        return kGLLevelES30;
    }
}

GfxDeviceGLES& GetGlesTestDevice()
{
    if (gDevice == nullptr)
    {
        const GLContextLevel level = GetGlesTestLevel();
        const char* pinned = level == kGLLevelES20   ? "2.0"
                             : level == kGLLevelES30 ? "3.0"
                             : level == kGLLevelES31 ? "3.1"
                                                     : nullptr;
        if (pinned != nullptr)
            setenv("MESA_GLES_VERSION_OVERRIDE", pinned, 0);
        setenv("LP_NUM_THREADS", "2", 0);
        gDevice = static_cast<GfxDeviceGLES*>(
            CreateGfxDeviceGLES(level, MakeHostGlesContextServices(kGlesTestSize, kGlesTestSize)));
        if (gDevice == nullptr)
        {
            ADD_FAILURE() << "the OpenGL ES test device cannot be created";
            std::abort();
        }
    }
    return *gDevice;
}

namespace
{
struct ProgramEvent
{
    GfxDeviceGLES* device;
    GlslProgramGLES* program;
};

void BindProgramEvent(int32_t, void* data)
{
    const ProgramEvent& event = *static_cast<const ProgramEvent*>(data);
    event.device->SetProgram(event.program);
}
} // namespace

void DrawTriangle(GfxDevice& device, GlslProgramGLES* program, bool clear)
{
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc, corners, 0);
    static GlesVertexDeclaration declaration;
    declaration.channels[0].dimension = 2;
    GfxVertexStream stream;
    stream.buffer = buffer;
    stream.stride = 2 * sizeof(float);
    GfxDrawRange range;
    range.vertexCount = 3;
    ProgramEvent bind{&GetGlesTestDevice(), program};
    ProgramEvent unbind{&GetGlesTestDevice(), nullptr};

    if (clear)
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    device.IssuePluginEventAndData(&BindProgramEvent, 0, &bind, 0);
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 1);
    device.IssuePluginEventAndData(&BindProgramEvent, 0, &unbind, 0);
    device.DeleteBuffer(buffer);
    // The events' records live on this stack: wait until the rendering thread has used them.
    device.FinishRendering();
}

void DrawTriangleFrame(GfxDevice& device, GlslProgramGLES* program)
{
    device.BeginFrame();
    DrawTriangle(device, program);
    device.EndFrame();
    device.PresentFrame();
    device.FinishRendering();
}

std::vector<uint8_t> ReadBackBuffer(GfxDevice& device)
{
    std::vector<uint8_t> pixels(kGlesTestSize * kGlesTestSize * 4);
    GfxImage image;
    image.data = pixels.data();
    image.width = image.height = kGlesTestSize;
    image.rowBytes = kGlesTestSize * 4;
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, kGlesTestSize, kGlesTestSize, 0, 0));
    return pixels;
}

int CountGlesPixels(const std::vector<uint8_t>& pixels, std::array<uint8_t, 4> rgba)
{
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] == rgba[0] && pixels[i + 1] == rgba[1] && pixels[i + 2] == rgba[2] &&
            pixels[i + 3] == rgba[3])
            ++count;
    return count;
}

std::string ReadGlesTestShader(const char* fileName)
{
    std::ifstream file(std::string(VELMO_GLES_TEST_SHADERS) + "/" + fileName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ReadSolidRedShader()
{
    const GLContextLevel level = GetGlesTestLevel();
    return ReadGlesTestShader(level == kGLLevelES20     ? "SolidRed100.glsl"
                              : IsDesktopGLLevel(level) ? "SolidRed330.glsl"
                                                        : "SolidRed300es.glsl");
}
