#include "Runtime/Shaders/Tests/ShaderGlesTestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderProgramData.h"

namespace shader_test
{
namespace
{
GLContextLevel LevelOf(int level)
{
    return level == 1 ? kGLLevelES20 : level == 3 ? kGLLevelES31 : level == 12 ? kGLLevelGL45 : kGLLevelES30;
}

GfxDevice* CreateGles(GfxDeviceRenderer)
{
    const int level = GetShadersTestLevel();
    if (level != 12)
        setenv("MESA_GLES_VERSION_OVERRIDE", level == 1 ? "2.0" : level == 3 ? "3.1" : "3.0", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    return CreateGfxDeviceGLES(LevelOf(level), MakeHostGlesContextServices(kBackBufferSize, kBackBufferSize));
}

GfxDeviceSetupHooks MakeHooks()
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return GetShadersTestLevel() == 1 ? 2 : 3; };
    hooks.createRealDevice = &CreateGles;
    return hooks;
}
GfxDeviceSetupHooks gHooks = MakeHooks();
const GfxDeviceSetupHooks* gPreviousHooks = nullptr;
int gPreviousMode = 0;
} // namespace

int GetShadersTestLevel()
{
    const char* text = std::getenv("VELMO_SHADERS_TEST_LEVEL");
    const int level = text != nullptr ? std::atoi(text) : 2;
    return level == 1 || level == 3 || level == 12 ? level : 2;
}

GfxDevice* StartGlesDevice(int threadingMode)
{
    gPreviousHooks = SetGfxDeviceSetupHooks(&gHooks);
    gPreviousMode = GetGfxThreadingModeSetting();
    SetGfxThreadingModeSetting(threadingMode);
    return InitializeGfxDevice();
}

void StopGlesDevice()
{
    DestroyGfxDevice();
    SetGfxThreadingModeSetting(gPreviousMode);
    SetGfxDeviceSetupHooks(gPreviousHooks);
}

std::unique_ptr<BuiltShader> BuildBuiltinShader(const char* descriptionFile)
{
    auto built = std::make_unique<BuiltShader>();
    std::string error;
    const std::string path = std::string(VELMO_BUILTIN_SHADERS) + "/" + descriptionFile;
    if (!CompileShaderSource(path, built->source, &error))
    {
        ADD_FAILURE() << error;
        return built;
    }
    ReadShaderBlob(built->source.blob, GetRealGfxDevice().GetRenderer(), built->programData,
                   built->source.parsed.name.c_str());
    ShaderBuildSource source;
    source.name = built->source.parsed.name;
    source.programData = &built->programData;
    built->shader = CreateShaderLabShader(built->source.parsed, source);
    return built;
}

namespace
{
GfxBuffer* MakeVertices(GfxDevice& device, const float* vertices, uint32_t bytes)
{
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kGfxBufferTargetVertex;
    return device.CreateBuffer(desc, vertices, 0);
}

std::vector<uint8_t> ReadBack(GfxDevice& device)
{
    std::vector<uint8_t> pixels(kBackBufferSize * kBackBufferSize * 4);
    GfxImage image;
    image.data = pixels.data();
    image.width = image.height = kBackBufferSize;
    image.rowBytes = kBackBufferSize * 4;
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, kBackBufferSize, kBackBufferSize, 0, 0));
    device.FinishRendering();
    return pixels;
}
} // namespace

TestFrame::TestFrame(GfxDevice& device) : m_Device(device)
{
    // Position, texture coordinates and a normal facing the viewer (0, 0, 1) per vertex.
    const float triangle[] = {-1, -1, 0, 0, 0, 0, 1, -1, 1, 0, 1, 0, 0, 1, 1, -1, 1, 0, 0, 0, 1};
    const float quad[] = {-1, -1, 0, 0, 0, 0, 1, -1, 1, 0, 1, 0, 0, 1, 1, -1, 1, 0, 0, 0, 1,
                          1,  -1, 1, 0, 0, 0, 1, -1, 1, 0, 1, 0, 0, 1, 1, 1,  1, 1, 0, 0, 1};
    m_Triangle = MakeVertices(device, triangle, sizeof(triangle));
    m_Quad = MakeVertices(device, quad, sizeof(quad));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.BeginFrame();
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
}

TestFrame::~TestFrame()
{
    m_Device.DeleteBuffer(m_Triangle);
    m_Device.DeleteBuffer(m_Quad);
}

void TestFrame::Draw(GfxBuffer* buffer)
{
    static GlesVertexDeclaration declaration;
    declaration.channels[0] = GlesVertexChannel{0, 2, kGlesVertexFloat, 0, 0};
    declaration.channels[1] = GlesVertexChannel{0, 3, kGlesVertexFloat, 0, 16};
    declaration.channels[3] = GlesVertexChannel{0, 2, kGlesVertexFloat, 0, 8};
    GfxVertexStream stream;
    stream.buffer = buffer;
    stream.stride = 7 * sizeof(float);
    GfxDrawRange range;
    range.vertexCount = buffer == m_Quad ? 6 : 3;
    m_Device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, &declaration, 0xB);
}

std::vector<uint8_t> TestFrame::End()
{
    m_Device.EndFrame();
    return ReadBack(m_Device);
}

std::vector<uint8_t> DrawTriangleFrame(GfxDevice& device, void (*apply)(GfxDevice&, void*), void* context)
{
    TestFrame frame(device);
    apply(device, context);
    frame.DrawTriangle();
    return frame.End();
}

int CountPixels(const std::vector<uint8_t>& pixels, std::array<int, 4> rgba, int tolerance)
{
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        bool match = true;
        for (int c = 0; c < 4; ++c)
            match = match && std::abs(static_cast<int>(pixels[i + c]) - rgba[c]) <= tolerance;
        count += match;
    }
    return count;
}
} // namespace shader_test
