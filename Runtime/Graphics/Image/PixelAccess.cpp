#include "Runtime/Graphics/Image/PixelAccess.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorConversions.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kUnsupportedWrite =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
constexpr const char* kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, "
    "Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
constexpr const char* kNotPartial =
    "Cannot access pixel data of compressed texture formats which cannot be partially "
    "decompressed (such as Crunch).";

uint32_t Quantize(float v, uint32_t n)
{
    if (!(v > 0.0f))
        return 0;
    return static_cast<uint32_t>((v < 1.0f ? v : 1.0f) * float(n) + 0.5f);
}

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t Get16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
void PutFloats(uint8_t* p, std::initializer_list<float> values)
{
    std::memcpy(p, values.begin(), values.size() * sizeof(float));
}
void PutHalves(uint8_t* p, std::initializer_list<float> values)
{
    for (float v : values)
    {
        const Half h = FloatToHalf(v);
        std::memcpy(p, &h, 2);
        p += 2;
    }
}
float GetFloat(const uint8_t* p, int i)
{
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}
float GetHalf(const uint8_t* p, int i)
{
    Half h;
    std::memcpy(&h, p + 2 * i, 2);
    return HalfToFloat(h);
}

bool IsPVRTC(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB_2BPP && format <= kTexFormatPVRTC_RGBA_4BPP;
}

// Bytes of one compressed block of a block-decodable format.
int BlockBytesOf(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatETC_RGB:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatEAC_R:
        return 8;
    default:
        return 16;
    }
}

// The bounds check of the rectangle reads: the last applicable message wins.
bool CheckReadRect(int width, int height, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    const char* message = nullptr;
    core::string text;
    if (x < 0)
        text = FormatString("Texture rectangle is out of bounds (%d < 0)", x), message = text.c_str();
    if (y < 0)
        text = FormatString("Texture rectangle is out of bounds (%d < 0)", y), message = text.c_str();
    if (int64_t(x) + w > width)
        text = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, w, width),
        message = text.c_str();
    if (int64_t(y) + h > height)
        text = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, h, height),
        message = text.c_str();
    if (message != nullptr)
    {
        ErrorString(message);
        return false;
    }
    return true;
}

// Decodes the blocks under the rectangle and hands each pixel's RGBA bytes to `emit(index, bytes)`.
template <typename Emit>
bool ReadCompressedRect(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w,
                        int h, size_t dataSize, Emit emit)
{
    const bool wholeLevel = x == 0 && y == 0 && w == width && h == height;
    if (!IsBlockDecodableFormat(format) && !(IsPVRTC(format) && wholeLevel))
    {
        ErrorString(kNotPartial);
        return false;
    }
    int edge = 0, bufferWidth = 0;
    uint8_t* buffer =
        DecompressBlockRect(data, width, height, format, x, y, w, h, edge, bufferWidth, dataSize);
    if (buffer == nullptr)
        return false;
    const int x0 = x % edge, y0 = y % edge;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            emit(size_t(row) * w + col, buffer + (size_t(y0 + row) * bufferWidth + x0 + col) * 4);
    FreeDecompressedBlockRect(buffer);
    return true;
}

bool IsRectReadableFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9E5Float:
        return true;
    default:
        return false;
    }
}

ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    // Clamped to 0..1, NaN as 0 (a half or float level may hold any bit pattern).
    auto q = [](float v) { return v > 0.0f ? uint8_t((v < 1.0f ? v : 1.0f) * 255.0f + 0.5f) : uint8_t(0); };
    return ColorRGBA32(q(c.r), q(c.g), q(c.b), q(c.a));
}

// The formats the rectangle reads accept, each with its own pixel loop.
template <typename Store>
bool ReadUncompressedRect(const uint8_t* data, int width, TextureFormat format, int x, int y, int w, int h,
                          Store store)
{
    const int bpp = GetTextureFormatBytesPerPixel(format);
    const size_t rowBytes = size_t(width) * bpp;
    auto loop = [&](auto pixel)
    {
        for (int row = 0; row < h; ++row)
        {
            const uint8_t* p = data + size_t(y + row) * rowBytes + size_t(x) * bpp;
            for (int col = 0; col < w; ++col, p += bpp)
                store(size_t(row) * w + col, pixel(p));
        }
    };
    switch (format)
    {
    case kTexFormatAlpha8:
        loop([](const uint8_t* p) { return ColorRGBA32(255, 255, 255, p[0]); });
        return true;
    case kTexFormatRGB24:
        loop([](const uint8_t* p) { return ColorRGBA32(p[0], p[1], p[2], 255); });
        return true;
    case kTexFormatRGBA32:
        loop([](const uint8_t* p) { return ColorRGBA32(p[0], p[1], p[2], p[3]); });
        return true;
    case kTexFormatARGB32:
        loop([](const uint8_t* p) { return ColorRGBA32(p[1], p[2], p[3], p[0]); });
        return true;
    case kTexFormatBGRA32:
        loop([](const uint8_t* p) { return ColorRGBA32(p[2], p[1], p[0], p[3]); });
        return true;
    case kTexFormatRGB565:
        loop(
            [](const uint8_t* p)
            {
                const uint32_t v = Get16(p), r = v >> 11, g = (v >> 5) & 63, b = v & 31;
                return ColorRGBA32(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4),
                                   uint8_t(b << 3 | b >> 2), 255);
            });
        return true;
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9E5Float:
        loop([format](const uint8_t* p) { return ReadPixelColor(p, format); });
        return true;
    default:
        ErrorString(kUnsupportedRead);
        return false;
    }
}
} // namespace

uint32_t EncodeRGB9E5(float r, float g, float b)
{
    constexpr float kMax = 65408.0f;                                                     // (511 / 512) * 2^16
    auto clampChannel = [](float v) { return v > 0.0f ? (v < kMax ? v : kMax) : 0.0f; }; // NaN to 0
    const float rc = clampChannel(r), gc = clampChannel(g), bc = clampChannel(b);
    const float maxc = std::max({rc, gc, bc});
    int expShared = maxc > 0.0f ? std::max(-16, static_cast<int>(std::floor(std::log2(maxc)))) + 16 : 0;
    float scale = std::ldexp(1.0f, expShared - 15 - 9);
    if (static_cast<int>(std::floor(maxc / scale + 0.5f)) == 512)
    {
        ++expShared;
        scale *= 2.0f;
    }
    auto mantissa = [scale](float v)
    { return std::min(511u, static_cast<uint32_t>(std::floor(v / scale + 0.5f))); };
    return mantissa(rc) | mantissa(gc) << 9 | mantissa(bc) << 18 | uint32_t(expShared) << 27;
}

ColorRGBAf DecodeRGB9E5(uint32_t packed)
{
    const float scale = std::ldexp(1.0f, int(packed >> 27) - 24);
    return ColorRGBAf(float(packed & 511) * scale, float((packed >> 9) & 511) * scale,
                      float((packed >> 18) & 511) * scale, 1.0f);
}

ColorRGBA32 DecodeRGB9E5ToColor32(const void* pixel)
{
    uint32_t packed;
    std::memcpy(&packed, pixel, sizeof(packed));
    return ConvertColorToColor32(DecodeRGB9E5(packed));
}

bool WritePixelColor(uint8_t* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = uint8_t(Quantize(c.a, 255));
        return true;
    case kTexFormatInternalLuminance8:
        p[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255));
        return true;
    case kTexFormatRGB24:
        p[0] = uint8_t(Quantize(c.r, 255)), p[1] = uint8_t(Quantize(c.g, 255)),
        p[2] = uint8_t(Quantize(c.b, 255));
        return true;
    case kTexFormatBGR24:
        p[2] = uint8_t(Quantize(c.r, 255)), p[1] = uint8_t(Quantize(c.g, 255)),
        p[0] = uint8_t(Quantize(c.b, 255));
        return true;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatInternalColor32:
    {
        // Byte positions of r, g, b, a.
        static constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 1, 0, 3}, {3, 2, 1, 0}};
        const int* o = kOrder[format == kTexFormatRGBA32   ? 0
                              : format == kTexFormatARGB32 ? 1
                              : format == kTexFormatBGRA32 ? 2
                                                           : 3];
        p[o[0]] = uint8_t(Quantize(c.r, 255)), p[o[1]] = uint8_t(Quantize(c.g, 255));
        p[o[2]] = uint8_t(Quantize(c.b, 255)), p[o[3]] = uint8_t(Quantize(c.a, 255));
        return true;
    }
    case kTexFormatARGB4444:
        Put16(p,
              Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15));
        return true;
    case kTexFormatRGBA4444:
        Put16(p,
              Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 | Quantize(c.a, 15));
        return true;
    case kTexFormatRGB565:
        Put16(p, Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31));
        return true;
    case kTexFormatInternalColor16:
        Put16(p,
              Quantize(c.a, 1) << 15 | Quantize(c.r, 31) << 10 | Quantize(c.g, 31) << 5 | Quantize(c.b, 31));
        return true;
    case kTexFormatARGBFloat:
        PutFloats(p, {c.a, c.r, c.g, c.b});
        return true;
    case kTexFormatRHalf:
        PutHalves(p, {c.r});
        return true;
    case kTexFormatRGHalf:
        PutHalves(p, {c.r, c.g});
        return true;
    case kTexFormatRGBAHalf:
        PutHalves(p, {c.r, c.g, c.b, c.a});
        return true;
    case kTexFormatRFloat:
        PutFloats(p, {c.r});
        return true;
    case kTexFormatRGFloat:
        PutFloats(p, {c.r, c.g});
        return true;
    case kTexFormatRGBFloat:
        PutFloats(p, {c.r, c.g, c.b});
        return true;
    case kTexFormatRGBAFloat:
        PutFloats(p, {c.r, c.g, c.b, c.a});
        return true;
    case kTexFormatRGB9E5Float:
    {
        const uint32_t v = EncodeRGB9E5(c.r, c.g, c.b);
        std::memcpy(p, &v, 4);
        return true;
    }
    default:
        ErrorString(kUnsupportedWrite);
        return false;
    }
}

ColorRGBAf ReadPixelColor(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return ColorRGBAf(1, 1, 1, p[0] / 255.0f);
    case kTexFormatInternalLuminance8:
        return ColorRGBAf(p[0] / 255.0f, p[0] / 255.0f, p[0] / 255.0f, 1);
    case kTexFormatRGB24:
        return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1);
    case kTexFormatBGR24:
        return ColorRGBAf(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1);
    case kTexFormatRGBA32:
        return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    case kTexFormatARGB32:
        return ColorRGBAf(p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f);
    case kTexFormatBGRA32:
        return ColorRGBAf(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f);
    case kTexFormatInternalColor32:
        return ColorRGBAf(p[3] / 255.0f, p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f);
    case kTexFormatARGB4444:
    {
        const uint32_t v = Get16(p);
        return ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f,
                          (v >> 12) / 15.0f);
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t v = Get16(p);
        return ColorRGBAf((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f,
                          (v & 15) / 15.0f);
    }
    case kTexFormatRGB565:
    {
        const uint32_t v = Get16(p);
        return ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1);
    }
    case kTexFormatInternalColor16:
    {
        const uint32_t v = Get16(p);
        return ColorRGBAf(((v >> 10) & 31) / 31.0f, ((v >> 5) & 31) / 31.0f, (v & 31) / 31.0f,
                          (v & 0x8000) ? 1.0f : 0.0f);
    }
    case kTexFormatARGBFloat:
        return ColorRGBAf(GetFloat(p, 1), GetFloat(p, 2), GetFloat(p, 3), GetFloat(p, 0));
    case kTexFormatRHalf:
        return ColorRGBAf(GetHalf(p, 0), 1, 1, 1);
    case kTexFormatRFloat:
        return ColorRGBAf(GetFloat(p, 0), 1, 1, 1);
    case kTexFormatRGHalf:
        return ColorRGBAf(GetHalf(p, 0), GetHalf(p, 1), 1, 1);
    case kTexFormatRGFloat:
        return ColorRGBAf(GetFloat(p, 0), GetFloat(p, 1), 1, 1);
    case kTexFormatRGBAHalf:
        return ColorRGBAf(GetHalf(p, 0), GetHalf(p, 1), GetHalf(p, 2), GetHalf(p, 3));
    case kTexFormatRGBAFloat:
        return ColorRGBAf(GetFloat(p, 0), GetFloat(p, 1), GetFloat(p, 2), GetFloat(p, 3));
    case kTexFormatRGBFloat:
        return ColorRGBAf(GetFloat(p, 0), GetFloat(p, 1), GetFloat(p, 2), 1);
    case kTexFormatRGB9E5Float:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return DecodeRGB9E5(v);
    }
    default:
        ErrorString(kUnsupportedRead);
        return ColorRGBAf(1, 1, 1, 1);
    }
}

int AdjustPixelCoordinate(int c, int size, bool clamp)
{
    if (c >= 0 && c < size)
        return c;
    if (clamp)
        return (size < 1 || c < 0) ? 0 : size - 1;
    if (size == 0)
        return 0;
    const int r = c % size;
    return r < 0 ? r + size : r;
}

void SetImagePixel(const ImageReference& image, int x, int y, bool clampX, bool clampY,
                   const ColorRGBAf& color)
{
    if (!image.HasData())
        return;
    x = AdjustPixelCoordinate(x, image.GetWidth(), clampX);
    y = AdjustPixelCoordinate(y, image.GetHeight(), clampY);
    WritePixelColor(image.GetRowPtr(y) + int64_t(x) * GetTextureFormatBytesPerPixel(image.GetFormat()), color,
                    image.GetFormat());
}

ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clampX,
                         bool clampY, int x, int y, size_t dataSize)
{
    x = AdjustPixelCoordinate(x, width, clampX);
    y = AdjustPixelCoordinate(y, height, clampY);
    if (IsBlockDecodableFormat(format))
    {
        ColorRGBAf color(1, 1, 1, 1);
        int edge = 0, bufferWidth = 0;
        if (uint8_t* buffer =
                DecompressBlockRect(data, width, height, format, x, y, 1, 1, edge, bufferWidth, dataSize))
        {
            const uint8_t* p = buffer + (size_t(y % edge) * bufferWidth + x % edge) * 4;
            color = ColorRGBAf(ColorRGBA32(p[0], p[1], p[2], p[3]));
            FreeDecompressedBlockRect(buffer);
        }
        return color;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBAf(1, 1, 1, 1);
    }
    const int bpp = GetTextureFormatBytesPerPixel(format);
    if (width <= 0 || height <= 0 || bpp == 0)
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBAf(1, 1, 1, 1);
    }
    if (size_t(width) * height * bpp > dataSize)
    {
        ErrorString("Texture data is smaller than its level");
        return ColorRGBAf(1, 1, 1, 1);
    }
    return ReadPixelColor(data + (size_t(y) * width + x) * bpp, format);
}

ColorRGBAf SampleImageBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clampU,
                               bool clampV, float u, float v, size_t dataSize)
{
    const float fxAll = u * width, fyAll = v * height;
    const int x0 = static_cast<int>(std::floor(fxAll)), y0 = static_cast<int>(std::floor(fyAll));
    const float fx = fxAll - x0, fy = fyAll - y0;
    ColorRGBAf c[4];
    const int xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
    if (IsBlockDecodableFormat(format))
    {
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
        {
            if (!ReadPixelRect(data, width, height, format, x0, y0, 2, 2, c, dataSize))
                return ColorRGBAf(1, 1, 1, 1);
        }
        else
            for (int i = 0; i < 4; ++i)
                c[i] = GetImagePixel(data, width, height, format, clampU, clampV, xs[i], ys[i], dataSize);
    }
    else if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBAf(1, 1, 1, 1);
    }
    else
    {
        const int bpp = GetTextureFormatBytesPerPixel(format);
        if (width <= 0 || height <= 0 || bpp == 0 || size_t(width) * height * bpp > dataSize)
            return ColorRGBAf(1, 1, 1, 1);
        for (int i = 0; i < 4; ++i)
        {
            const int x = AdjustPixelCoordinate(xs[i], width, clampU),
                      y = AdjustPixelCoordinate(ys[i], height, clampV);
            c[i] = ReadPixelColor(data + (size_t(y) * width + x) * bpp, format);
        }
    }
    ColorRGBAf out;
    for (int ch = 0; ch < 4; ++ch)
        out[ch] =
            (c[0][ch] * (1 - fx) + c[1][ch] * fx) * (1 - fy) + (c[2][ch] * (1 - fx) + c[3][ch] * fx) * fy;
    return out;
}

bool ReadPixelRect(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w,
                   int h, ColorRGBAf* output, size_t dataSize)
{
    if (!CheckReadRect(width, height, x, y, w, h))
        return false;
    if (IsCompressedTextureFormat(format))
        return ReadCompressedRect(data, width, height, format, x, y, w, h, dataSize,
                                  [output](size_t i, const uint8_t* p)
                                  { output[i] = ColorRGBAf(ColorRGBA32(p[0], p[1], p[2], p[3])); });
    const size_t needed = size_t(width) * height * GetTextureFormatBytesPerPixel(format);
    if (needed > dataSize)
    {
        ErrorString("Texture data is smaller than its level");
        return false;
    }
    if (!IsRectReadableFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    const int bpp = GetTextureFormatBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
    {
        const uint8_t* p = data + (size_t(y + row) * width + x) * bpp;
        for (int col = 0; col < w; ++col, p += bpp)
            output[size_t(row) * w + col] = ReadPixelColor(p, format);
    }
    return true;
}

bool ReadPixelRect32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w,
                     int h, ColorRGBA32* output, size_t dataSize)
{
    if (!CheckReadRect(width, height, x, y, w, h))
        return false;
    if (IsCompressedTextureFormat(format))
        return ReadCompressedRect(data, width, height, format, x, y, w, h, dataSize,
                                  [output](size_t i, const uint8_t* p)
                                  { output[i] = ColorRGBA32(p[0], p[1], p[2], p[3]); });
    const size_t needed = size_t(width) * height * GetTextureFormatBytesPerPixel(format);
    if (needed > dataSize)
    {
        ErrorString("Texture data is smaller than its level");
        return false;
    }
    return ReadUncompressedRect(data, width, format, x, y, w, h,
                                [output](size_t i, const auto& c)
                                {
                                    if constexpr (std::is_same_v<std::decay_t<decltype(c)>, ColorRGBAf>)
                                        output[i] = ToColor32(c);
                                    else
                                        output[i] = c;
                                });
}

bool WritePixelRect(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h,
                    int64_t inputCount, const ColorRGBAf* input)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (inputCount < int64_t(w) * h)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9E5Float:
        break;
    default:
        ErrorString(kUnsupportedWrite);
        return false;
    }
    const int bpp = GetTextureFormatBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
    {
        uint8_t* p = data + (size_t(y + row) * width + x) * bpp;
        for (int col = 0; col < w; ++col, p += bpp)
            WritePixelColor(p, input[size_t(row) * w + col], format);
    }
    return true;
}

uint8_t* DecompressBlockRect(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                             int w, int h, int& blockEdge, int& bufferWidth, size_t dataSize)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const bool wholeLevel = x == 0 && y == 0 && w == width && h == height;
    if (wholeLevel || IsPVRTC(format))
    {
        const int64_t needed = GetDecompressSourceSize(format, width, height);
        if (needed == 0 || uint64_t(needed) > dataSize)
        {
            ErrorString(needed == 0 ? kNotPartial : "Texture data is smaller than its level");
            return nullptr;
        }
        uint8_t* buffer = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, size_t(width) * height * 4));
        if (!DecompressTextureImage(format, kTexFormatRGBA32, width, height, data, width, height, buffer))
        {
            VELMO_FREE(kMemTempAlloc, buffer);
            return nullptr;
        }
        blockEdge = width;
        bufferWidth = width;
        return buffer;
    }
    const int e = GetTextureFormatBlockEdge(format);
    const int x0 = x / e * e, y0 = y / e * e;
    const int right = (x + w + e - 1) / e * e, bottom = (y + h + e - 1) / e * e;
    const int bw = right - x0, bh = bottom - y0;
    // Whole blocks: a block row of the level holds ceil(width / e) blocks.
    const int64_t blockBytes = BlockBytesOf(format), rowBlocks = (width + e - 1) / e;
    const int64_t lastByte =
        (int64_t(bottom / e) - 1) * rowBlocks * blockBytes + int64_t(right / e) * blockBytes;
    if (GetDecompressSourceSize(format, e, e) == 0 || uint64_t(lastByte) > dataSize)
    {
        ErrorString(GetDecompressSourceSize(format, e, e) == 0 ? kNotPartial
                                                               : "Texture data is smaller than its level");
        return nullptr;
    }
    uint8_t* buffer = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, size_t(bw) * bh * 4));
    for (int k = 0; k * e < bh; ++k)
    {
        const int64_t offset = (int64_t(y0 / e) + k) * rowBlocks * blockBytes + int64_t(x0 / e) * blockBytes;
        if (!DecompressTextureImage(format, kTexFormatRGBA32, bw, e, data + offset, bw, e,
                                    buffer + size_t(k) * e * bw * 4))
        {
            VELMO_FREE(kMemTempAlloc, buffer);
            return nullptr;
        }
    }
    blockEdge = e;
    bufferWidth = bw;
    return buffer;
}

void FreeDecompressedBlockRect(uint8_t* buffer)
{
    if (buffer != nullptr)
        VELMO_FREE(kMemTempAlloc, buffer);
}
