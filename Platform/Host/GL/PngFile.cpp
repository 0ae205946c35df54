#include "Platform/Host/GL/PngFile.h"

#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Graphics/Image/PngEncoder.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool Fail(const std::string& message)
{
    ErrorString(message.c_str());
    return false;
}
} // namespace

bool WritePngRGBA8(const char* path, const uint8_t* pixels, int width, int height, int rowBytes)
{
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodePng(pixels, width, height, rowBytes, 4, png, error))
        return Fail(error + " for " + std::string(path));
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return Fail("PNG: cannot open " + std::string(path) + " for writing");
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return Fail("PNG: writing " + std::string(path) + " failed");
    return true;
}
