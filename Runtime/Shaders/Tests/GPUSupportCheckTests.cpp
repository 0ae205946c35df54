// The start-up check of the device against the project: linear rendering and the OpenGL versions.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GPUSupportCheck.h"

namespace
{
TEST(GPUSupportCheck, LinearRenderingAndOpenGLVersionsAsTheTableSays)
{
    struct Case
    {
        int renderer;
        bool linearRendering;
        int colorSpace;
        int level, major, minor;
        const char* expected;
    };
    const Case cases[] = {
        // Linear projects need linear rendering, whatever the version; renderer 4 never fails that test.
        {kGfxRendererOpenGLES3x, false, 1, 2, 3, 2,
         "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, false, 1, 0, 0, 0,
         "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererNull, false, 1, 0, 0, 0, ""},
        {kGfxRendererMetal, false, 0, 0, 0, 0, ""},
        {kGfxRendererOpenGLES3x, true, 1, 2, 3, 0, ""},
        // OpenGL ES by context level.
        {kGfxRendererOpenGLES3x, false, 0, 2, 2, 0,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, false, 0, 2, 0, 0,
         "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, false, 0, 3, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, false, 0, 3, 3, 1, ""},
        {kGfxRendererOpenGLES3x, false, 0, 4, 3, 2, ""},
        {kGfxRendererOpenGLES20, false, 0, 1, 1, 1,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES20, false, 0, 1, 2, 0, ""},
        {kGfxRendererOpenGLES3x, false, 0, 9, 1, 0, ""},
        // Desktop OpenGL.
        {kGfxRendererOpenGLESCompat, false, 0, 12, 3, 1,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLESCompat, false, 0, 12, 3, 2, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = "Test GPU";
        caps.hasSRGBReadWrite = c.linearRendering;
        caps.gles.level = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_EQ(std::string(c.expected), CheckGPUSupport(caps, c.renderer, c.colorSpace).c_str())
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}
} // namespace
