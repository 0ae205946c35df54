#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "Platform/Host/GL/HostGles.h"
#include "Runtime/Allocator/MemoryManager.h"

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
    case 1: return kGLLevelES20;
    case 3: return kGLLevelES31;
    case 12: return kGLLevelGL45;
    default: return kGLLevelES30;
    }
}

GfxDeviceGLES& GetGlesTestDevice()
{
    if (gDevice == nullptr)
    {
        const GLContextLevel level = GetGlesTestLevel();
        const char* pinned = level == kGLLevelES20 ? "2.0" : level == kGLLevelES30 ? "3.0" : level == kGLLevelES31 ? "3.1" : nullptr;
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
    return ReadGlesTestShader(level == kGLLevelES20 ? "SolidRed100.glsl"
                              : IsDesktopGLLevel(level) ? "SolidRed330.glsl"
                                                        : "SolidRed300es.glsl");
}
