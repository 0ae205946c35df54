#include "Runtime/Shaders/GPUSupportCheck.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/StringFormat.h"

core::string CheckGPUSupport(const GraphicsCaps& caps, int renderer, int activeColorSpace)
{
    const char* name = caps.rendererString.c_str();
    const int major = caps.gles.majorVersion;
    const int minor = caps.gles.minorVersion;
    const int version = major * 10 + minor;
    if (!caps.hasSRGBReadWrite && renderer != kGfxRendererNull && activeColorSpace == 1)
        return FormatString("Your GPU (%s) or driver doesn't support linear rendering", name);
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        switch (caps.gles.level)
        {
        case 3: // ES 3.1
        case 4: // ES 3.1 with the extension pack
            return version >= 31
                       ? core::string()
                       : FormatString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only "
                                      "supports OpenGL %i.%i",
                                      name, major, minor);
        case 1: // ES 2.0
            return version >= 20
                       ? core::string()
                       : FormatString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only "
                                      "supports OpenGL %i.%i",
                                      name, major, minor);
        case 2: // ES 3.0
            if (version == 0)
                return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            return version >= 30
                       ? core::string()
                       : FormatString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only "
                                      "supports OpenGL %i.%i",
                                      name, major, minor);
        default:
            return core::string();
        }
    }
    if (renderer == kGfxRendererOpenGLESCompat)
        return version >= 32
                   ? core::string()
                   : FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports "
                                  "OpenGL %i.%i",
                                  name, major, minor);
    return core::string();
}
