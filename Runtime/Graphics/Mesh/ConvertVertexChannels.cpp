#include "Runtime/Graphics/Mesh/ConvertVertexChannels.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Components are read and written through memcpy: a channel that follows a 1- or 2-byte channel in a
// record is not aligned to its component size.
template <class T> inline T LoadComponent(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}
template <class T> inline void StoreComponent(uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// The binary16 pattern nearest to x (|x| within the normal half range or zero; ties to even). Used only
// to build the byte tables below, whose entries are never exactly halfway.
constexpr Half NearestHalf(double x)
{
    if (x == 0.0)
        return 0;
    uint16_t sign = 0;
    if (x < 0)
    {
        sign = 0x8000;
        x = -x;
    }
    int exponent = 0;
    while (x >= 2.0)
    {
        x /= 2.0;
        ++exponent;
    }
    while (x < 1.0)
    {
        x *= 2.0;
        --exponent;
    }
    const double scaled = (x - 1.0) * 1024.0;
    uint32_t mantissa = static_cast<uint32_t>(scaled);
    const double rest = scaled - mantissa;
    if (rest > 0.5 || (rest == 0.5 && (mantissa & 1)))
        ++mantissa;
    uint32_t bits = (static_cast<uint32_t>(exponent + 15) << 10) + mantissa; // a carry moves the exponent
    return static_cast<Half>(sign | bits);
}

struct ByteToHalfTables
{
    Half unorm[256];
    Half snorm[256];
    static constexpr ByteToHalfTables Build()
    {
        ByteToHalfTables t{};
        for (int b = 0; b < 256; ++b)
        {
            t.unorm[b] = NearestHalf(b / 255.0);
            t.snorm[b] = NearestHalf(static_cast<int8_t>(b) / 127.0);
        }
        return t;
    }
};
constexpr ByteToHalfTables kByteToHalf = ByteToHalfTables::Build();
static_assert(kByteToHalf.unorm[255] == 0x3C00 && kByteToHalf.snorm[127] == 0x3C00);
static_assert(kByteToHalf.snorm[128] == 0xBC08); // -128 / 127 rounds to -1.0078125

inline uint8_t FloatToUNorm8(float x)
{
    x = std::min(std::max(x, 0.0f), 1.0f);
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}
inline int8_t FloatToSNorm8(float x)
{
    x = std::min(std::max(x, -1.0f), 1.0f);
    float v = x * 127.0f + 0.5f;
    if (v < 0.0f)
        v += -0.99999994f;
    return static_cast<int8_t>(v);
}

struct Span
{
    const uint8_t* src;
    uint32_t srcStep;
    uint8_t* dst;
    uint32_t dstStep;
    uint32_t count;
    int components; // converted components (the smaller dimension)
    int dstDimension;
};

// The tight loop of one rule: converts the first components, fills the rest with 0 and component 3 with
// the default w.
template <class Src, class Dst, class Convert> void ConvertLoop(const Span& s, Dst defaultW, Convert convert)
{
    const uint8_t* src = s.src;
    uint8_t* dst = s.dst;
    for (uint32_t v = 0; v < s.count; ++v, src += s.srcStep, dst += s.dstStep)
    {
        int i = 0;
        for (; i < s.components; ++i)
            StoreComponent<Dst>(dst + i * sizeof(Dst), convert(LoadComponent<Src>(src + i * sizeof(Src))));
        for (; i < s.dstDimension; ++i)
            StoreComponent<Dst>(dst + i * sizeof(Dst), i == 3 ? defaultW : Dst(0));
    }
}

bool IsIntegerFormat(int format)
{
    return format >= static_cast<int>(VertexChannelFormat::UInt8) && format <= static_cast<int>(VertexChannelFormat::SInt32);
}
bool IsSignedIntegerFormat(int format)
{
    return format == static_cast<int>(VertexChannelFormat::SInt8) || format == static_cast<int>(VertexChannelFormat::SInt16) ||
           format == static_cast<int>(VertexChannelFormat::SInt32);
}

// Integer formats: the source value zero- or sign-extended to 64 bits, the destination gets its low bytes.
void ConvertIntegers(const Span& s, int srcFormat, int dstFormat)
{
    const int srcSize = GetVertexChannelFormatSize(srcFormat);
    const int dstSize = GetVertexChannelFormatSize(dstFormat);
    const bool isSigned = IsSignedIntegerFormat(srcFormat);
    const uint8_t* src = s.src;
    uint8_t* dst = s.dst;
    for (uint32_t v = 0; v < s.count; ++v, src += s.srcStep, dst += s.dstStep)
    {
        int i = 0;
        for (; i < s.components; ++i)
        {
            uint64_t value = 0;
            std::memcpy(&value, src + i * srcSize, srcSize);
            const int bits = srcSize * 8;
            if (isSigned && (value >> (bits - 1)) & 1)
                value |= ~uint64_t(0) << bits;
            std::memcpy(dst + i * dstSize, &value, dstSize);
        }
        for (; i < s.dstDimension; ++i)
            std::memset(dst + i * dstSize, 0, dstSize);
    }
}

// Returns false when the pair of formats has no rule.
bool ConvertChannel(const Span& s, int srcFormat, int dstFormat, bool isPosition)
{
    typedef VertexChannelFormat F;
    const auto is = [](int value, F format) { return value == static_cast<int>(format); };
    const bool dstUNorm8 = is(dstFormat, F::Color) || is(dstFormat, F::UNorm8);
    const bool srcUNorm8 = is(srcFormat, F::Color) || is(srcFormat, F::UNorm8);

    if (is(srcFormat, F::Float) || is(srcFormat, F::Float16))
    {
        const bool half = is(srcFormat, F::Float16);
        const auto widen = [half](auto raw) -> float {
            if constexpr (sizeof(raw) == 2)
                return HalfToFloat(raw);
            else
                return raw;
        };
        if (half && is(dstFormat, F::Float))
        {
            ConvertLoop<Half, float>(s, isPosition ? 1.0f : 0.0f, [](Half h) { return HalfToFloat(h); });
            return true;
        }
        if (!half && is(dstFormat, F::Float16))
        {
            ConvertLoop<float, Half>(s, Half(isPosition ? 0x3C00 : 0), [](float f) { return FloatToHalf(f); });
            return true;
        }
        if (dstUNorm8)
        {
            const uint8_t w = isPosition ? 255 : 0;
            if (half)
                ConvertLoop<Half, uint8_t>(s, w, [&](Half h) { return FloatToUNorm8(widen(h)); });
            else
                ConvertLoop<float, uint8_t>(s, w, [](float f) { return FloatToUNorm8(f); });
            return true;
        }
        if (is(dstFormat, F::SNorm8))
        {
            const int8_t w = isPosition ? 127 : 0;
            if (half)
                ConvertLoop<Half, int8_t>(s, w, [&](Half h) { return FloatToSNorm8(widen(h)); });
            else
                ConvertLoop<float, int8_t>(s, w, [](float f) { return FloatToSNorm8(f); });
            return true;
        }
        return false;
    }
    if (srcUNorm8)
    {
        if (is(dstFormat, F::Float))
        {
            ConvertLoop<uint8_t, float>(s, isPosition ? 1.0f : 0.0f, [](uint8_t b) { return b / 255.0f; });
            return true;
        }
        if (is(dstFormat, F::Float16))
        {
            ConvertLoop<uint8_t, Half>(s, Half(isPosition ? 0x3C00 : 0), [](uint8_t b) { return kByteToHalf.unorm[b]; });
            return true;
        }
        return false;
    }
    if (is(srcFormat, F::SNorm8))
    {
        if (is(dstFormat, F::Float))
        {
            ConvertLoop<int8_t, float>(s, isPosition ? 1.0f : 0.0f, [](int8_t b) { return b * 0.007874016f; });
            return true;
        }
        if (is(dstFormat, F::Float16))
        {
            ConvertLoop<uint8_t, Half>(s, Half(isPosition ? 0x3C00 : 0), [](uint8_t b) { return kByteToHalf.snorm[b]; });
            return true;
        }
        return false;
    }
    if (IsIntegerFormat(srcFormat) && IsIntegerFormat(dstFormat))
    {
        ConvertIntegers(s, srcFormat, dstFormat);
        return true;
    }
    return false;
}
} // namespace

void ConvertVertexChannels(uint32_t vertexCount, ShaderChannelMask channelMask,
                           const VertexStreamDesc sourceStreams[kMaxVertexStreams],
                           const ChannelInfo sourceChannels[kShaderChannelCount], const uint8_t* sourceData,
                           const VertexStreamDesc destinationStreams[kMaxVertexStreams],
                           const ChannelInfo destinationChannels[kShaderChannelCount], uint8_t* destinationData)
{
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= channelMask; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& in = sourceChannels[c];
        const ChannelInfo& out = destinationChannels[c];
        const VertexStreamDesc& inStream = sourceStreams[in.stream & 3];
        const VertexStreamDesc& outStream = destinationStreams[out.stream & 3];
        Span span;
        span.src = sourceData + inStream.offset + in.offset;
        span.srcStep = inStream.stride;
        span.dst = destinationData + outStream.offset + out.offset;
        span.dstStep = outStream.stride;
        span.count = vertexCount;
        span.components = std::min(in.dimension, out.dimension);
        span.dstDimension = out.dimension;

        if (in.format < kVertexChannelFormatCount && in.format == out.format)
        {
            // Same format: the common bytes are copied, the destination's extra bytes zeroed (no default w).
            const uint32_t inBytes = in.ByteSize();
            const uint32_t outBytes = out.ByteSize();
            const uint32_t common = std::min(inBytes, outBytes);
            const uint8_t* src = span.src;
            uint8_t* dst = span.dst;
            for (uint32_t v = 0; v < vertexCount; ++v, src += span.srcStep, dst += span.dstStep)
            {
                std::memcpy(dst, src, common);
                if (outBytes > common)
                    std::memset(dst + common, 0, outBytes - common);
            }
            continue;
        }
        const bool converted = in.format < kVertexChannelFormatCount && out.format < kVertexChannelFormatCount &&
                               ConvertChannel(span, in.format, out.format, c == static_cast<int>(ShaderChannel::Vertex));
        if (!converted)
            ErrorString(FormatString(kMsgUnsupportedVertexConversion, in.format, out.format, in.dimension, out.dimension)
                            .c_str());
    }
}
