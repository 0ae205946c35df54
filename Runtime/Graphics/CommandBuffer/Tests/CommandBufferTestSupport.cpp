#include "Runtime/Graphics/CommandBuffer/Tests/CommandBufferTestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/StreamedReadTransfer.h"
#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"
#include "Tools/DataWriter/DataWriterCommands.h"

namespace cmdbuf_test
{
namespace
{
GfxDeviceGLES* gDevice = nullptr;
const GfxDeviceSetupHooks* gPreviousHooks = nullptr;
int gPreviousMode = 0;

GLContextLevel LevelOf(int level)
{
    return level == 2 ? kGLLevelES30 : level == 12 ? kGLLevelGL45 : kGLLevelES31;
}

GfxDevice* CreateGles(GfxDeviceRenderer)
{
    const int level = GetTestLevel();
    if (level != 12)
        setenv("MESA_GLES_VERSION_OVERRIDE", level == 2 ? "3.0" : "3.1", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    return CreateGfxDeviceGLES(LevelOf(level), MakeHostGlesContextServices(kBackBufferSize, kBackBufferSize));
}

GfxDeviceSetupHooks MakeHooks()
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    hooks.createRealDevice = &CreateGles;
    return hooks;
}
GfxDeviceSetupHooks gHooks = MakeHooks();
// Level 0: the recording device (no graphics API) instead of OpenGL ES.
GfxDeviceSetupHooks gRecordingHooks = []
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    return hooks;
}();

class CommandBufferTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        InitializeDataWriterEngine();
        gPreviousHooks = SetGfxDeviceSetupHooks(GetTestLevel() == 0 ? &gRecordingHooks : &gHooks);
        gPreviousMode = GetGfxThreadingModeSetting();
        SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
        gDevice = dynamic_cast<GfxDeviceGLES*>(InitializeGfxDevice());
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gDevice = nullptr;
        SetGfxThreadingModeSetting(gPreviousMode);
        SetGfxDeviceSetupHooks(gPreviousHooks);
        ShutdownDataWriterEngine();
    }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new CommandBufferTestEnvironment);
} // namespace

int GetTestLevel()
{
    const char* text = std::getenv("VELMO_CMDBUF_TEST_LEVEL");
    const int level = text != nullptr ? std::atoi(text) : 3;
    return level == 0 || level == 2 || level == 12 ? level : 3;
}

GfxDeviceGLES* GetDevice()
{
    return gDevice;
}

bool HasCompute()
{
    return gDevice != nullptr && (GetGraphicsCaps().shaderCaps & kShaderCapsCompute) != 0;
}

std::vector<uint8_t> ReadActiveTarget(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    GfxImage image;
    image.data = pixels.data();
    image.width = width;
    image.height = height;
    image.rowBytes = width * 4;
    EXPECT_TRUE(gDevice->ReadbackImage(image, 0, 0, width, height, 0, 0));
    return pixels;
}

int CountPixels(const std::vector<uint8_t>& pixels, std::array<uint8_t, 4> rgba)
{
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += pixels[i] == rgba[0] && pixels[i + 1] == rgba[1] && pixels[i + 2] == rgba[2] &&
                 pixels[i + 3] == rgba[3];
    return count;
}

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBytes(object, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryFileReader source(bytes.data(), bytes.size(), "stored bytes", 16);
    StreamedReadTransfer transfer(0, kMemBaseObject);
    transfer.SetCacheReader(source, 0, bytes.size());
    object.TransferStreamedRead(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == bytes.size() && !failed;
}
} // namespace cmdbuf_test
