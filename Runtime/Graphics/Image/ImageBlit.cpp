#include "Runtime/Graphics/Image/ImageBlit.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/PixelFormatRemap.h"
#include "Runtime/Graphics/Image/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// 16.16 positions are products of sizes below this bound.
constexpr int kMaxScaledSize = 32768;

bool IsHalfOrFloat(int format)
{
    const auto f = static_cast<TextureFormat>(format);
    return IsHalfTextureFormat(f) || IsFloatTextureFormat(f);
}

void ReportUnsupported(int src, int dst)
{
    ErrorString(FormatString("Remapping between formats %d -> %d is not supported", src, dst).c_str());
}

uint32_t LoadPixelWord(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}
void StorePixelWord(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <int Bytes> void PointRow(const BlitRowJob& job)
{
    uint32_t x = job.x;
    uint8_t* out = job.dst;
    for (int64_t i = 0; i < job.count; ++i, x += job.xStep, out += Bytes)
        std::memcpy(out, job.src + size_t(x >> 16) * Bytes, Bytes);
}

// Integer bilinear scalers: channels as bit fields of a little-endian pixel word, weights quantised to K
// bits. A sample with no fraction never reads its right neighbour.
struct FieldScaler
{
    int bytes;
    int k;
    int fields;
    int shift[4];
    int bits[4];
};
constexpr FieldScaler kFieldScalers[] = {
    {1, 8, 1, {0}, {8}},                     // Alpha8, Luminance8
    {2, 5, 3, {11, 5, 0}, {5, 6, 5}},        // RGB565
    {3, 8, 3, {0, 8, 16}, {8, 8, 8}},        // RGB24, BGR24
    {2, 4, 4, {0, 4, 8, 12}, {4, 4, 4, 4}},  // ARGB4444, RGBA4444
    {4, 8, 4, {0, 8, 16, 24}, {8, 8, 8, 8}}, // the four-byte formats
};

template <int S> void BilinearRow(const BlitRowJob& job)
{
    constexpr FieldScaler spec = kFieldScalers[S];
    constexpr uint32_t one = 1u << spec.k;
    const uint32_t fy = job.yFraction >> (16 - spec.k);
    uint32_t x = job.x;
    uint8_t* out = job.dst;
    for (int64_t i = 0; i < job.count; ++i, x += job.xStep, out += spec.bytes)
    {
        const uint32_t fx = (x & 0xFFFF) >> (16 - spec.k);
        const size_t column = x >> 16, right = column + (fx != 0 ? 1 : 0);
        const uint32_t a = LoadPixelWord(job.src + column * spec.bytes, spec.bytes);
        const uint32_t b = LoadPixelWord(job.src + right * spec.bytes, spec.bytes);
        const uint32_t c = LoadPixelWord(job.src2 + column * spec.bytes, spec.bytes);
        const uint32_t d = LoadPixelWord(job.src2 + right * spec.bytes, spec.bytes);
        uint32_t result = 0;
        for (int f = 0; f < spec.fields; ++f)
        {
            const uint32_t mask = (1u << spec.bits[f]) - 1u;
            const int s = spec.shift[f];
            const uint32_t h0 = (((a >> s) & mask) * (one - fx) + ((b >> s) & mask) * fx) >> spec.k;
            const uint32_t h1 = (((c >> s) & mask) * (one - fx) + ((d >> s) & mask) * fx) >> spec.k;
            result |= (((h0 * (one - fy) + h1 * fy) >> spec.k) & mask) << s;
        }
        StorePixelWord(out, spec.bytes, result);
    }
}

// Float bilinear scalers: components per pixel and whether they are halves.
template <int Components, bool IsHalf> void FloatBilinearRow(const BlitRowJob& job)
{
    constexpr int bytes = Components * (IsHalf ? 2 : 4);
    const float g = job.yFractionFloat;
    uint32_t x = job.x;
    uint8_t* out = job.dst;
    auto load = [](const uint8_t* p, int c)
    {
        if constexpr (IsHalf)
        {
            Half h;
            std::memcpy(&h, p + 2 * c, 2);
            return HalfToFloat(h);
        }
        float v;
        std::memcpy(&v, p + 4 * c, 4);
        return v;
    };
    for (int64_t i = 0; i < job.count; ++i, x += job.xStep, out += bytes)
    {
        const float f = (x & 0xFFFF) / 65536.0f;
        const size_t column = x >> 16, right = column + ((x & 0xFFFF) != 0 ? 1 : 0);
        for (int c = 0; c < Components; ++c)
        {
            const float a = load(job.src + column * bytes, c), b = load(job.src + right * bytes, c);
            const float cc = load(job.src2 + column * bytes, c), d = load(job.src2 + right * bytes, c);
            const float v = (1 - g) * ((1 - f) * a + f * b) + g * ((1 - f) * cc + f * d);
            if constexpr (IsHalf)
            {
                const Half h = FloatToHalf(v);
                std::memcpy(out + 2 * c, &h, 2);
            }
            else
                std::memcpy(out + 4 * c, &v, 4);
        }
    }
}
// By position in kFloatFormats: RFloat, RGFloat, RGBFloat, RGBAFloat, ARGBFloat, RHalf, RGHalf, RGBAHalf.
constexpr BlitRowFunction kFloatBilinearScalers[8] = {
    &FloatBilinearRow<1, false>, &FloatBilinearRow<2, false>, &FloatBilinearRow<3, false>,
    &FloatBilinearRow<4, false>, &FloatBilinearRow<4, false>, &FloatBilinearRow<1, true>,
    &FloatBilinearRow<2, true>,  &FloatBilinearRow<4, true>};

// 16.16 sampling along one axis from n source pixels to m destination pixels.
struct Axis
{
    uint32_t start;
    uint32_t step;
};
Axis AxisFor(int n, int m, int mode)
{
    if (mode == kBlitPoint)
    {
        const uint32_t step = (uint32_t(n) << 16) / uint32_t(m);
        return {step / 2, step};
    }
    if (m < n)
    {
        const uint32_t step = (uint32_t(n) << 16) / uint32_t(m);
        return {step / 2 - 0x8000, step};
    }
    return {0, ((uint32_t(n) << 16) - 0x10000) / uint32_t(std::max(m - 1, 1))};
}

// Scratch rows of one blit, freed on every return.
struct ScratchRows
{
    uint8_t* memory = nullptr;
    ~ScratchRows()
    {
        if (memory != nullptr)
            VELMO_FREE(kMemTempAlloc, memory);
    }
};

constexpr int kScaleFormatPreference[] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 1001};

void BlitScaledInteger(const ImageReference& src, const ImageReference& dst, int mode)
{
    const int sf = src.GetFormat(), df = dst.GetFormat();
    int working = -1;
    if (sf == df)
        working = sf;
    else if (mode == kBlitPoint)
        working = src.GetWidth() > dst.GetWidth() ? sf : df;
    else
        for (int f : kScaleFormatPreference)
            if (f == sf || f == df)
            {
                working = f;
                break;
            }
    BlitRowFunction scaler = working < 0 ? nullptr : GetBlitFunction(working, working, mode);
    if (scaler == nullptr)
    {
        working = kTexFormatARGB32;
        scaler = GetBlitFunction(working, working, mode);
    }
    FormatConversion pre, post;
    const bool preConvert = working != sf, postConvert = working != df;
    if (preConvert)
        BuildFormatConversion(sf, working, pre);
    if (postConvert)
        BuildFormatConversion(working, df, post);
    if ((preConvert && !pre.IsUsable()) || (postConvert && !post.IsUsable()))
    {
        ReportUnsupported(sf, df);
        return;
    }

    const int wbpp = GetTextureFormatBytesPerPixel((TextureFormat)working);
    const int64_t rowPixels = std::max(preConvert ? src.GetWidth() : 0, postConvert ? dst.GetWidth() : 0) + 1;
    const int64_t rowBytes = rowPixels * wbpp;
    const int preRows = preConvert ? (mode == kBlitBilinear ? 2 : 1) : 0;
    ScratchRows scratch;
    if (preRows + (postConvert ? 1 : 0) > 0)
        scratch.memory = static_cast<uint8_t*>(
            VELMO_MALLOC(kMemTempAlloc, size_t(rowBytes) * (preRows + (postConvert ? 1 : 0))));
    uint8_t* cacheRows[2] = {scratch.memory, scratch.memory + rowBytes};
    int cachedRow[2] = {-1, -1};
    uint8_t* postRow = scratch.memory + rowBytes * preRows;

    // A pre-converted source row, converted at most once while the blit walks downwards.
    auto convertedRow = [&](int row, int slot) -> const uint8_t*
    {
        if (cachedRow[slot] == row)
            return cacheRows[slot];
        const int other = 1 - slot;
        if (preRows == 2 && cachedRow[other] == row)
        {
            std::swap(cacheRows[0], cacheRows[1]);
            std::swap(cachedRow[0], cachedRow[1]);
            return cacheRows[slot];
        }
        BlitRowJob job;
        job.src = src.GetRowPtr(row);
        job.dst = cacheRows[slot];
        job.count = src.GetWidth();
        ApplyFormatConversion(pre, job);
        cachedRow[slot] = row;
        return cacheRows[slot];
    };

    const Axis ax = AxisFor(src.GetWidth(), dst.GetWidth(), mode);
    const Axis ay = AxisFor(src.GetHeight(), dst.GetHeight(), mode);
    uint32_t fy = ay.start;
    for (int j = 0; j < dst.GetHeight(); ++j, fy += ay.step)
    {
        const int y0 = static_cast<int>(fy >> 16);
        const int y1 = y0 + 1 < src.GetHeight() ? y0 + 1 : y0;
        BlitRowJob job;
        if (preConvert)
        {
            job.src = convertedRow(y0, 0);
            job.src2 = mode == kBlitBilinear ? convertedRow(y1, 1) : job.src;
        }
        else
        {
            job.src = src.GetRowPtr(y0);
            job.src2 = src.GetRowPtr(y1);
        }
        job.dst = postConvert ? postRow : dst.GetRowPtr(j);
        job.count = dst.GetWidth();
        job.x = ax.start;
        job.xStep = ax.step;
        job.yFraction = fy & 0xFFFF;
        scaler(job);
        if (postConvert)
        {
            BlitRowJob out;
            out.src = postRow;
            out.dst = dst.GetRowPtr(j);
            out.count = dst.GetWidth();
            ApplyFormatConversion(post, out);
        }
    }
}

void BlitFloatPath(const ImageReference& src, const ImageReference& dst, bool scaling)
{
    const int sf = src.GetFormat(), df = dst.GetFormat();
    const bool srcFloat = IsHalfOrFloat(sf), dstFloat = IsHalfOrFloat(df);
    bool ok = true;
    if (srcFloat && dstFloat)
    {
        if (scaling)
            BlitImageBilinearFloat(src, dst);
        else
            ok = ConvertImageFloatToFloat(src, dst);
    }
    else if (srcFloat)
    {
        // Scale in the source format at the destination size, then convert.
        if (!scaling)
            ok = ConvertImageFloatToInteger(src, dst);
        else if (GetBlitFunction(kTexFormatARGB32, df, kBlitFunctionConvert) == nullptr &&
                 df != kTexFormatARGB32)
            ok = false;
        else
        {
            Image scaled(dst.GetWidth(), dst.GetHeight(), static_cast<TextureFormat>(sf));
            BlitImageBilinearFloat(src, scaled);
            ok = ConvertImageFloatToInteger(scaled, dst);
        }
    }
    else
    {
        // Convert at the source size into the destination format, then scale.
        if (!scaling)
            ok = ConvertImageIntegerToFloat(src, dst);
        else
        {
            Image converted(src.GetWidth(), src.GetHeight(), static_cast<TextureFormat>(df));
            ok = ConvertImageIntegerToFloat(src, converted);
            if (ok)
                BlitImageBilinearFloat(converted, dst);
        }
    }
    if (!ok)
        ReportUnsupported(sf, df);
}

bool IsEmptyView(const ImageReference& view)
{
    return view.GetWidth() <= 0 || view.GetHeight() <= 0 || !view.HasData();
}
} // namespace

BlitRowFunction GetPointScaler(int bytesPerPixel)
{
    static constexpr BlitRowFunction kScalers[4] = {&PointRow<1>, &PointRow<2>, &PointRow<3>, &PointRow<4>};
    return bytesPerPixel >= 1 && bytesPerPixel <= 4 ? kScalers[bytesPerPixel - 1] : nullptr;
}

BlitRowFunction GetBilinearScaler(int conversionIndex)
{
    // By position in kConversionFormats: placeholder, Luminance8, Alpha8, RGB565, RGB24, ARGB1555,
    // ARGB4444, ARGB32, BGR24, ABGR32, RGBA4444, BGRA32, RGBA32.
    static constexpr BlitRowFunction kScalers[13] = {
        nullptr,         &BilinearRow<0>, &BilinearRow<0>, &BilinearRow<1>, &BilinearRow<2>,
        nullptr,         &BilinearRow<3>, &BilinearRow<4>, &BilinearRow<2>, &BilinearRow<4>,
        &BilinearRow<3>, &BilinearRow<4>, &BilinearRow<4>};
    return conversionIndex >= 0 && conversionIndex < 13 ? kScalers[conversionIndex] : nullptr;
}

void IntersectRectInt(RectInt& a, const RectInt& b)
{
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    a = {x, y, static_cast<int>(std::max<int64_t>(0, right - x)),
         static_cast<int>(std::max<int64_t>(0, bottom - y))};
}

bool CanBlitImageRemap(int srcFormat, int dstFormat)
{
    if (srcFormat == dstFormat)
        return true;
    const bool srcFloat = IsHalfOrFloat(srcFormat), dstFloat = IsHalfOrFloat(dstFormat);
    if (srcFloat && dstFloat)
        return FloatFormatIndex(srcFormat) >= 0 && FloatFormatIndex(dstFormat) >= 0;
    auto integerToHub = [](int format)
    {
        return format == kTexFormatARGB32 ||
               GetBlitFunction(format, kTexFormatARGB32, kBlitFunctionConvert) != nullptr;
    };
    auto hubToInteger = [](int format)
    {
        return format == kTexFormatARGB32 ||
               GetBlitFunction(kTexFormatARGB32, format, kBlitFunctionConvert) != nullptr;
    };
    if (srcFloat)
        return FloatFormatIndex(srcFormat) >= 0 && hubToInteger(dstFormat);
    if (dstFloat)
        return integerToHub(srcFormat) && FloatFormatIndex(dstFormat) >= 0;
    FormatConversion conversion;
    BuildFormatConversion(srcFormat, dstFormat, conversion);
    return conversion.IsUsable();
}

void BlitImageRemap(const ImageReference& src, const ImageReference& dst, int mode)
{
    GetLuminanceWeights();
    if (IsEmptyView(src) || IsEmptyView(dst))
        return;
    const bool scaling = (mode == kBlitPoint || mode == kBlitBilinear) &&
                         (src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight());
    const int sf = src.GetFormat(), df = dst.GetFormat();
    if (!scaling && sf == df)
    {
        const int rows = std::min(src.GetHeight(), dst.GetHeight());
        const size_t bytes = size_t(GetTextureFormatBytesPerPixel((TextureFormat)sf)) *
                             std::min(src.GetWidth(), dst.GetWidth());
        for (int y = 0; y < rows; ++y)
            std::memmove(dst.GetRowPtr(y), src.GetRowPtr(y), bytes);
        return;
    }
    if (scaling &&
        std::max({src.GetWidth(), src.GetHeight(), dst.GetWidth(), dst.GetHeight()}) >= kMaxScaledSize)
    {
        ErrorString(FormatString("Cannot scale images of %dx%d or %dx%d: sizes must stay below %d",
                                 src.GetWidth(), src.GetHeight(), dst.GetWidth(), dst.GetHeight(),
                                 kMaxScaledSize)
                        .c_str());
        return;
    }
    if (IsHalfOrFloat(sf) || IsHalfOrFloat(df))
    {
        BlitFloatPath(src, dst, scaling);
        return;
    }
    if (!scaling)
    {
        FormatConversion conversion;
        BuildFormatConversion(sf, df, conversion);
        if (!conversion.IsUsable())
        {
            ReportUnsupported(sf, df);
            return;
        }
        ConvertImageRows(dst, src, conversion);
        return;
    }
    BlitScaledInteger(src, dst, mode);
}

void BlitImageFlipped(const ImageReference& src, const ImageReference& dst, int mode)
{
    BlitImageRemap(src.FlippedView(), dst, mode);
}

void BlitImageAt(const ImageReference& src, const ImageReference& dst, int x, int y)
{
    RectInt r{x, y, src.GetWidth(), src.GetHeight()};
    IntersectRectInt(r, RectInt{0, 0, dst.GetWidth(), dst.GetHeight()});
    if (r.width <= 0 || r.height <= 0)
        return;
    BlitImageRemap(src.SubRect(r.x - x, r.y - y, r.width, r.height), dst.SubRect(r.x, r.y, r.width, r.height),
                   kBlitNoScale);
}

void BlitImageAtFlipped(const ImageReference& src, const ImageReference& dst, int x, int y)
{
    BlitImageAt(src.FlippedView(), dst, x, y);
}

void BlitImageBilinearFloat(const ImageReference& src, const ImageReference& dst)
{
    if (IsEmptyView(src) || IsEmptyView(dst))
        return;
    if (src.GetFormat() != dst.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const int index = FloatFormatIndex(src.GetFormat());
    if (index < 0)
    {
        ReportUnsupported(src.GetFormat(), dst.GetFormat());
        return;
    }
    const Axis ax = AxisFor(src.GetWidth(), dst.GetWidth(), kBlitBilinear);
    const Axis ay = AxisFor(src.GetHeight(), dst.GetHeight(), kBlitBilinear);
    uint32_t fy = ay.start;
    for (int j = 0; j < dst.GetHeight(); ++j, fy += ay.step)
    {
        const int y0 = static_cast<int>(fy >> 16);
        const int y1 = y0 + 1 < src.GetHeight() ? y0 + 1 : y0;
        BlitRowJob job;
        job.src = src.GetRowPtr(y0);
        job.src2 = src.GetRowPtr(y1);
        job.dst = dst.GetRowPtr(j);
        job.count = dst.GetWidth();
        job.x = ax.start;
        job.xStep = ax.step;
        job.yFractionFloat = (fy & 0xFFFF) / 65536.0f;
        kFloatBilinearScalers[index](job);
    }
}

void FlipImageVertically(const ImageReference& image)
{
    if (IsEmptyView(image))
        return;
    // Whole rows swap; the element size (16-bit halves, 32-bit floats, packed pixels) does not change
    // the result.
    const size_t bytes = size_t(GetPixelLayoutDescriptor(image.GetFormat()).bytesPerPixel) * image.GetWidth();
    const size_t rowBytes =
        size_t(GetTextureFormatBytesPerPixel((TextureFormat)image.GetFormat())) * image.GetWidth();
    const size_t n = std::min(bytes, rowBytes);
    for (int top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.GetRowPtr(top), image.GetRowPtr(top) + n, image.GetRowPtr(bottom));
}

void ClearImage(const ImageReference& image, const ColorRGBA32& color, uint32_t flags)
{
    if (IsEmptyView(image))
        return;
    if (IsHalfOrFloat(image.GetFormat()))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const PixelLayoutDescriptor& layout = GetPixelLayoutDescriptor(image.GetFormat());
    auto place = [](uint8_t byte, uint32_t mask) -> uint32_t
    {
        if (mask == 0)
            return 0;
        const int top = 31 - std::countl_zero(mask);
        const uint32_t v = top >= 7 ? uint32_t(byte) << (top - 7) : uint32_t(byte) >> (7 - top);
        return v & mask;
    };
    const uint32_t value = place(color.a, layout.alpha.mask) | place(color.r, layout.red.mask) |
                           place(color.g, layout.green.mask) | place(color.b, layout.blue.mask);
    const uint32_t writeMask = ((flags & 1) ? layout.red.mask | layout.green.mask | layout.blue.mask : 0) |
                               ((flags & 2) ? layout.alpha.mask : 0);
    const int bytes = GetTextureFormatBytesPerPixel((TextureFormat)image.GetFormat());
    if (writeMask == 0 || bytes < 1 || bytes > 4)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += bytes)
            StorePixelWord(p, bytes, (value & writeMask) | (LoadPixelWord(p, bytes) & ~writeMask));
    }
}
