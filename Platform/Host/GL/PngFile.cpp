#include "Platform/Host/GL/PngFile.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Logging/LogAssert.h"

namespace
{
// PNG allows 2^31 - 1 pixels a side; the engine's screens are far below this.
constexpr int kMaxPngSide = 1 << 16;

bool Fail(const std::string& message)
{
    ErrorString(message.c_str());
    return false;
}
} // namespace

bool WritePngRGBA8(const char* path, const uint8_t* pixels, int width, int height, int rowBytes)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide ||
        rowBytes < width * 4)
        return Fail("PNG: invalid image size for " + std::string(path));
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return Fail("PNG: cannot open " + std::string(path) + " for writing");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return Fail("PNG: out of memory");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * rowBytes);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return Fail("PNG: writing " + std::string(path) + " failed");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    return closed || Fail("PNG: closing " + std::string(path) + " failed");
}
