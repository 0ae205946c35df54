#include "Runtime/Graphics/Image/PixelFormatRemap.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Math/Half.h"

namespace
{
// One pixel as its four 8-bit channels.
struct ARGB
{
    uint8_t a, r, g, b;
};

uint16_t Load16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint8_t Widen5(uint32_t c)
{
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}
uint8_t Widen6(uint32_t c)
{
    return static_cast<uint8_t>((c << 2) | (c >> 4));
}
uint8_t Widen4(uint32_t c)
{
    return static_cast<uint8_t>(c * 17);
}

struct LuminanceWeights
{
    uint8_t entries[256][4];
    LuminanceWeights()
    {
        const float kR = 0.299f, kG = 0.587f, kB = 0.114f;
        for (int i = 0; i < 256; ++i)
        {
            const float v = static_cast<float>(i);
            entries[i][0] = static_cast<uint8_t>(v * kR);
            entries[i][1] = static_cast<uint8_t>(v * kG);
            entries[i][2] = static_cast<uint8_t>(v * kB);
            entries[i][3] = 0;
        }
    }
};
} // namespace

const uint8_t (*GetLuminanceWeights())[4]
{
    static const LuminanceWeights weights;
    return weights.entries;
}

namespace
{
// The pixel codec of each integer format: bytes per pixel, unpack to and pack from four 8-bit channels.
template <int Format> struct Pixel;

template <> struct Pixel<kTexFormatInternalLuminance8>
{
    static constexpr int kBytes = 1;
    static ARGB Load(const uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Store(uint8_t* p, ARGB c)
    {
        const auto w = GetLuminanceWeights();
        p[0] = static_cast<uint8_t>(w[c.r][0] + w[c.g][1] + w[c.b][2]);
    }
};
template <> struct Pixel<kTexFormatAlpha8>
{
    static constexpr int kBytes = 1;
    static ARGB Load(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Store(uint8_t* p, ARGB c) { p[0] = c.a; }
};
template <> struct Pixel<kTexFormatRGB565>
{
    static constexpr int kBytes = 2;
    static ARGB Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31)};
    }
    static void Store(uint8_t* p, ARGB c) { Store16(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }
};
template <> struct Pixel<kTexFormatRGB24>
{
    static constexpr int kBytes = 3;
    static ARGB Load(const uint8_t* p) { return {255, p[0], p[1], p[2]}; }
    static void Store(uint8_t* p, ARGB c)
    {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};
template <> struct Pixel<kTexFormatInternalColor16>
{
    static constexpr int kBytes = 2;
    static ARGB Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {static_cast<uint8_t>((v & 0x8000) ? 255 : 0), Widen5((v >> 10) & 31), Widen5((v >> 5) & 31),
                Widen5(v & 31)};
    }
    static void Store(uint8_t* p, ARGB c)
    {
        Store16(p, (c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    }
};
template <> struct Pixel<kTexFormatARGB4444>
{
    static constexpr int kBytes = 2;
    static ARGB Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15)};
    }
    static void Store(uint8_t* p, ARGB c)
    {
        Store16(p, (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
    }
};
template <> struct Pixel<kTexFormatRGBA4444>
{
    static constexpr int kBytes = 2;
    static ARGB Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15)};
    }
    static void Store(uint8_t* p, ARGB c)
    {
        Store16(p, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
    }
};
// The byte-ordered formats: memory positions of A, R, G, B (-1: absent, opaque).
template <int Bytes, int A, int R, int G, int B> struct BytePixel
{
    static constexpr int kBytes = Bytes;
    static ARGB Load(const uint8_t* p)
    {
        return {static_cast<uint8_t>(A < 0 ? 255 : p[A < 0 ? 0 : A]), p[R], p[G], p[B]};
    }
    static void Store(uint8_t* p, ARGB c)
    {
        if constexpr (A >= 0)
            p[A] = c.a;
        p[R] = c.r;
        p[G] = c.g;
        p[B] = c.b;
    }
};
template <> struct Pixel<kTexFormatARGB32> : BytePixel<4, 0, 1, 2, 3>
{
};
template <> struct Pixel<kTexFormatBGR24> : BytePixel<3, -1, 2, 1, 0>
{
};
template <> struct Pixel<kTexFormatInternalColor32> : BytePixel<4, 0, 3, 2, 1>
{
};
template <> struct Pixel<kTexFormatBGRA32> : BytePixel<4, 3, 2, 1, 0>
{
};
template <> struct Pixel<kTexFormatRGBA32> : BytePixel<4, 3, 0, 1, 2>
{
};

template <int Src, int Dst> void ConvertRow(const BlitRowJob& job)
{
    const uint8_t* in = job.src;
    uint8_t* out = job.dst;
    for (int64_t i = 0; i < job.count; ++i, in += Pixel<Src>::kBytes, out += Pixel<Dst>::kBytes)
        Pixel<Dst>::Store(out, Pixel<Src>::Load(in));
}

// Indices into kConversionFormats.
enum
{
    L8 = 1,
    A8,
    C565,
    C24,
    C1555,
    C4444,
    ARGB32,
    BGR24,
    ABGR32,
    RGBA4444,
    BGRA32,
    RGBA32
};

struct IntegerTable
{
    BlitRowFunction f[13][13] = {};
    template <int Si, int Di> void Add()
    {
        f[Si][Di] = &ConvertRow<kConversionFormats[Si], kConversionFormats[Di]>;
    }
    IntegerTable()
    {
        Add<L8, C565>(), Add<L8, C24>(), Add<L8, C4444>(), Add<L8, ARGB32>();
        Add<A8, ARGB32>();
        Add<C565, L8>(), Add<C565, C24>(), Add<C565, C4444>(), Add<C565, ARGB32>(), Add<C565, BGR24>();
        Add<C24, L8>(), Add<C24, C565>(), Add<C24, C4444>(), Add<C24, ARGB32>();
        Add<C1555, ARGB32>(), Add<C1555, RGBA32>();
        Add<C4444, L8>(), Add<C4444, C565>(), Add<C4444, C24>(), Add<C4444, ARGB32>(), Add<C4444, ABGR32>();
        Add<ARGB32, L8>(), Add<ARGB32, A8>(), Add<ARGB32, C565>(), Add<ARGB32, C24>(), Add<ARGB32, C1555>();
        Add<ARGB32, C4444>(), Add<ARGB32, BGR24>(), Add<ARGB32, ABGR32>(), Add<ARGB32, RGBA4444>();
        Add<ARGB32, BGRA32>(), Add<ARGB32, RGBA32>();
        Add<BGR24, ARGB32>();
        Add<ABGR32, ARGB32>();
        Add<RGBA4444, ARGB32>(), Add<RGBA4444, ABGR32>();
        Add<BGRA32, ARGB32>(), Add<BGRA32, ABGR32>();
        Add<RGBA32, C1555>(), Add<RGBA32, ARGB32>(), Add<RGBA32, ABGR32>();
    }
};
const IntegerTable kIntegerTable;

// Float and half pixels: components in memory order and the channel each one carries (0 R, 1 G, 2 B, 3 A).
struct FloatLayout
{
    int components;
    int channel[4];
    bool half;
};
constexpr FloatLayout kFloatLayouts[8] = {
    {1, {0}, false},          {2, {0, 1}, false}, {3, {0, 1, 2}, false}, {4, {0, 1, 2, 3}, false},
    {4, {3, 0, 1, 2}, false}, {1, {0}, true},     {2, {0, 1}, true},     {4, {0, 1, 2, 3}, true},
};

// RGBA of one float/half pixel; channels the format lacks take `missing`.
template <int Fi> void LoadFloat(const uint8_t* p, float rgba[4], float missing)
{
    constexpr FloatLayout L = kFloatLayouts[Fi];
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = missing;
    for (int c = 0; c < L.components; ++c)
    {
        if constexpr (L.half)
        {
            Half h;
            std::memcpy(&h, p + 2 * c, 2);
            rgba[L.channel[c]] = HalfToFloat(h);
        }
        else
            std::memcpy(&rgba[L.channel[c]], p + 4 * c, 4);
    }
}
template <int Fi> void StoreFloat(uint8_t* p, const float rgba[4])
{
    constexpr FloatLayout L = kFloatLayouts[Fi];
    for (int c = 0; c < L.components; ++c)
    {
        if constexpr (L.half)
        {
            const Half h = FloatToHalf(rgba[L.channel[c]]);
            std::memcpy(p + 2 * c, &h, 2);
        }
        else
            std::memcpy(p + 4 * c, &rgba[L.channel[c]], 4);
    }
}
template <int Fi> constexpr int FloatBytes()
{
    return kFloatLayouts[Fi].components * (kFloatLayouts[Fi].half ? 2 : 4);
}

uint8_t FloatToByte(float v)
{
    if (!(v > 0.0f)) // below zero and NaN
        return 0;
    return static_cast<uint8_t>(static_cast<int>((v < 1.0f ? v : 1.0f) * 255.0f + 0.5f));
}

template <int Fi> void ARGB32ToFloatRow(const BlitRowJob& job)
{
    const float kInv255 = 1.0f / 255.0f;
    const uint8_t* in = job.src;
    uint8_t* out = job.dst;
    for (int64_t i = 0; i < job.count; ++i, in += 4, out += FloatBytes<Fi>())
    {
        const float rgba[4] = {in[1] * kInv255, in[2] * kInv255, in[3] * kInv255, in[0] * kInv255};
        StoreFloat<Fi>(out, rgba);
    }
}
template <int Fi> void FloatToARGB32Row(const BlitRowJob& job)
{
    const uint8_t* in = job.src;
    uint8_t* out = job.dst;
    for (int64_t i = 0; i < job.count; ++i, in += FloatBytes<Fi>(), out += 4)
    {
        float rgba[4];
        LoadFloat<Fi>(in, rgba, 2.0f); // absent channels saturate to 255
        out[0] = FloatToByte(rgba[3]);
        out[1] = FloatToByte(rgba[0]);
        out[2] = FloatToByte(rgba[1]);
        out[3] = FloatToByte(rgba[2]);
    }
}
template <int Si, int Di> void FloatToFloatRow(const BlitRowJob& job)
{
    const uint8_t* in = job.src;
    uint8_t* out = job.dst;
    for (int64_t i = 0; i < job.count; ++i, in += FloatBytes<Si>(), out += FloatBytes<Di>())
    {
        float rgba[4];
        LoadFloat<Si>(in, rgba, 1.0f);
        StoreFloat<Di>(out, rgba);
    }
}

template <int... I> struct FloatTables
{
    static constexpr BlitRowFunction kToFloat[8] = {&ARGB32ToFloatRow<I>...};
    static constexpr BlitRowFunction kFromFloat[8] = {&FloatToARGB32Row<I>...};
    template <int S> static constexpr BlitRowFunction Row(int d)
    {
        constexpr BlitRowFunction row[8] = {(S == I ? nullptr : &FloatToFloatRow<S, I>)...};
        return row[d];
    }
    static BlitRowFunction FloatToFloat(int s, int d)
    {
        constexpr BlitRowFunction (*rows[8])(int) = {&Row<I>...};
        return rows[s](d);
    }
};
using Floats = FloatTables<0, 1, 2, 3, 4, 5, 6, 7>;

int IndexIn(const int* list, int count, int format)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == format)
            return i;
    return -1;
}
} // namespace

int ConversionFormatIndex(int format)
{
    return format < 0 ? -1 : IndexIn(kConversionFormats, 13, format);
}

int FloatFormatIndex(int format)
{
    return IndexIn(kFloatFormats, 8, format);
}

// The scalers live with the blitter.
BlitRowFunction GetPointScaler(int bytesPerPixel);
BlitRowFunction GetBilinearScaler(int conversionIndex);

BlitRowFunction GetBlitFunction(int srcFormat, int dstFormat, int kind)
{
    switch (kind)
    {
    case kBlitFunctionConvert:
    {
        const int i = ConversionFormatIndex(srcFormat), j = ConversionFormatIndex(dstFormat);
        return i < 0 || j < 0 ? nullptr : kIntegerTable.f[i][j];
    }
    case kBlitFunctionPoint:
    {
        const int bytes =
            static_cast<int>(GetRowBytesFromWidthAndFormat(1, static_cast<TextureFormat>(srcFormat)));
        return GetPointScaler(bytes);
    }
    case kBlitFunctionBilinear:
        return GetBilinearScaler(ConversionFormatIndex(srcFormat));
    default:
        return nullptr;
    }
}

FormatConversion::~FormatConversion()
{
    if (buffer != nullptr)
        VELMO_FREE(kMemTempAlloc, buffer);
}

void BuildFormatConversion(int srcFormat, int dstFormat, FormatConversion& out)
{
    if (out.buffer != nullptr)
        VELMO_FREE(kMemTempAlloc, out.buffer);
    out.buffer = nullptr;
    out.capacity = 0;
    if (BlitRowFunction direct = GetBlitFunction(srcFormat, dstFormat, kBlitFunctionConvert))
    {
        out.viaHub = false;
        out.first = direct;
        out.second = nullptr;
        out.intermediateBytesPerPixel = 0;
        return;
    }
    out.viaHub = true;
    out.first = GetBlitFunction(srcFormat, kTexFormatARGB32, kBlitFunctionConvert);
    out.second = GetBlitFunction(kTexFormatARGB32, dstFormat, kBlitFunctionConvert);
    out.intermediateBytesPerPixel = 4;
}

void ReserveConversionBuffer(FormatConversion& conversion, uint32_t pixels)
{
    if (conversion.capacity >= pixels && conversion.buffer != nullptr)
        return;
    if (conversion.buffer != nullptr)
        VELMO_FREE(kMemTempAlloc, conversion.buffer);
    const size_t bytes = size_t(conversion.intermediateBytesPerPixel) * (size_t(pixels) + 1);
    conversion.buffer = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, bytes));
    std::memset(conversion.buffer + bytes - conversion.intermediateBytesPerPixel, 0,
                conversion.intermediateBytesPerPixel);
    conversion.capacity = pixels;
}

void ApplyFormatConversion(FormatConversion& conversion, const BlitRowJob& job)
{
    if (!conversion.viaHub)
    {
        conversion.first(job);
        return;
    }
    ReserveConversionBuffer(conversion, static_cast<uint32_t>(job.count));
    BlitRowJob toHub = job;
    toHub.dst = conversion.buffer;
    conversion.first(toHub);
    BlitRowJob fromHub = job;
    fromHub.src = conversion.buffer;
    conversion.second(fromHub);
}

void ConvertImageRows(const ImageReference& dst, const ImageReference& src, FormatConversion& conversion)
{
    const int rows = src.GetHeight() < dst.GetHeight() ? src.GetHeight() : dst.GetHeight();
    BlitRowJob job;
    job.count = src.GetWidth() < dst.GetWidth() ? src.GetWidth() : dst.GetWidth();
    for (int y = 0; y < rows; ++y)
    {
        job.src = src.GetRowPtr(y);
        job.dst = dst.GetRowPtr(y);
        ApplyFormatConversion(conversion, job);
    }
}

bool ConvertImageIntegerToFloat(const ImageReference& src, const ImageReference& dst)
{
    const int d = FloatFormatIndex(dst.GetFormat());
    if (d < 0)
        return false;
    FormatConversion conversion;
    if (src.GetFormat() == kTexFormatARGB32)
        conversion.first = Floats::kToFloat[d];
    else
    {
        conversion.viaHub = true;
        conversion.first = GetBlitFunction(src.GetFormat(), kTexFormatARGB32, kBlitFunctionConvert);
        conversion.second = Floats::kToFloat[d];
        conversion.intermediateBytesPerPixel = 4;
    }
    if (!conversion.IsUsable())
        return false;
    ConvertImageRows(dst, src, conversion);
    return true;
}

bool ConvertImageFloatToInteger(const ImageReference& src, const ImageReference& dst)
{
    const int s = FloatFormatIndex(src.GetFormat());
    if (s < 0)
        return false;
    FormatConversion conversion;
    if (dst.GetFormat() == kTexFormatARGB32)
        conversion.first = Floats::kFromFloat[s];
    else
    {
        conversion.viaHub = true;
        conversion.first = Floats::kFromFloat[s];
        conversion.second = GetBlitFunction(kTexFormatARGB32, dst.GetFormat(), kBlitFunctionConvert);
        conversion.intermediateBytesPerPixel = 4;
    }
    if (!conversion.IsUsable())
        return false;
    ConvertImageRows(dst, src, conversion);
    return true;
}

bool ConvertImageFloatToFloat(const ImageReference& src, const ImageReference& dst)
{
    const int s = FloatFormatIndex(src.GetFormat()), d = FloatFormatIndex(dst.GetFormat());
    if (s < 0 || d < 0 || s == d)
        return false;
    FormatConversion conversion;
    conversion.first = Floats::FloatToFloat(s, d);
    ConvertImageRows(dst, src, conversion);
    return true;
}
