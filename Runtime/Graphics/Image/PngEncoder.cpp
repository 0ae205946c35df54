#include "Runtime/Graphics/Image/PngEncoder.h"

#include <png.h>
#include <csetjmp>

namespace
{
void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp)
{
}
} // namespace

bool EncodePng(const uint8_t* pixels, int width, int height, int rowBytes, int channels,
               std::vector<uint8_t>& png, std::string& error)
{
    png.clear();
    if (channels != 3 && channels != 4)
    {
        error = "PNG: " + std::to_string(channels) + " channels (3 or 4 expected)";
        return false;
    }
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide ||
        rowBytes < width * channels)
    {
        error = "PNG: invalid image size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct(&writer, nullptr);
        error = "PNG: out of memory";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * rowBytes);
    if (setjmp(png_jmpbuf(writer)))
    {
        png_destroy_write_struct(&writer, &info);
        png.clear();
        error = "PNG: encoding failed";
        return false;
    }
    png_set_write_fn(writer, &png, AppendToVector, NoFlush);
    png_set_IHDR(writer, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    png_write_image(writer, rows.data());
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}
