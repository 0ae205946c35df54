#include "Runtime/Graphics/Decoders/ETCDecoders.h"
#include <cstring>
#include "Runtime/Graphics/Decoders/BlockWalker.h"

namespace
{
constexpr int kIntensityModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                                           {18, 60}, {24, 80}, {33, 106}, {47, 183}};
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
constexpr int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

inline uint32_t Bits(uint64_t v, int high, int low)
{
    return static_cast<uint32_t>((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}
inline uint32_t Bit(uint64_t v, int n)
{
    return static_cast<uint32_t>((v >> n) & 1);
}
inline uint8_t Clamp255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline int Extend4(uint32_t v)
{
    return static_cast<int>(v * 17);
}
inline int Extend5(uint32_t v)
{
    return static_cast<int>((v << 3) | (v >> 2));
}
inline int SignExtend3(uint32_t v)
{
    return v >= 4 ? static_cast<int>(v) - 8 : static_cast<int>(v);
}

struct RGB
{
    int r, g, b;
};

void Store(uint8_t* scratch, int k, RGB c, int delta, uint8_t alpha)
{
    // Pixel number k = 4x + y (column-major); the scratch is row-major.
    uint8_t* p = scratch + 16 * (k & 3) + 4 * (k >> 2);
    p[0] = Clamp255(c.r + delta);
    p[1] = Clamp255(c.g + delta);
    p[2] = Clamp255(c.b + delta);
    p[3] = alpha;
}
void StoreTransparent(uint8_t* scratch, int k)
{
    std::memset(scratch + 16 * (k & 3) + 4 * (k >> 2), 0, 4);
}
int PixelIndex(uint64_t bits, int k)
{
    return static_cast<int>(Bit(bits, k + 16) * 2 + Bit(bits, k));
}

// Individual and differential pixels; punchthrough with opaque clear makes index 2 transparent and index
// 0 unmodified.
void DecodeSubBlocks(uint64_t bits, RGB base1, RGB base2, uint8_t* scratch, bool punchTransparency)
{
    const bool flip = Bit(bits, 32) != 0;
    const uint32_t codeword[2] = {Bits(bits, 39, 37), Bits(bits, 36, 34)};
    for (int k = 0; k < 16; ++k)
    {
        const int x = k >> 2, y = k & 3;
        const int sub = flip ? (y < 2 ? 0 : 1) : (x < 2 ? 0 : 1);
        const RGB base = sub == 0 ? base1 : base2;
        const int index = PixelIndex(bits, k);
        const int* row = kIntensityModifiers[codeword[sub]];
        if (punchTransparency && index == 2)
        {
            StoreTransparent(scratch, k);
            continue;
        }
        int modifier = index == 0 ? row[0] : index == 1 ? row[1] : index == 2 ? -row[0] : -row[1];
        if (punchTransparency && index == 0)
            modifier = 0;
        Store(scratch, k, base, modifier, 255);
    }
}

void DecodePaint(uint64_t bits, const RGB paint[4], const int delta[4], uint8_t* scratch,
                 bool punchTransparency)
{
    for (int k = 0; k < 16; ++k)
    {
        const int index = PixelIndex(bits, k);
        if (punchTransparency && index == 2)
            StoreTransparent(scratch, k);
        else
            Store(scratch, k, paint[index], delta[index], 255);
    }
}

void DecodeT(uint64_t bits, uint8_t* scratch, bool punchTransparency)
{
    const RGB c1{Extend4(Bits(bits, 60, 59) << 2 | Bits(bits, 57, 56)), Extend4(Bits(bits, 55, 52)),
                 Extend4(Bits(bits, 51, 48))};
    const RGB c2{Extend4(Bits(bits, 47, 44)), Extend4(Bits(bits, 43, 40)), Extend4(Bits(bits, 39, 36))};
    const int d = kDistances[Bits(bits, 35, 34) * 2 + Bit(bits, 32)];
    const RGB paint[4] = {c1, c2, c2, c2};
    const int delta[4] = {0, d, 0, -d};
    DecodePaint(bits, paint, delta, scratch, punchTransparency);
}

void DecodeH(uint64_t bits, uint8_t* scratch, bool punchTransparency)
{
    const RGB c1{Extend4(Bits(bits, 62, 59)), Extend4(Bits(bits, 58, 56) << 1 | Bit(bits, 52)),
                 Extend4(Bit(bits, 51) << 3 | Bits(bits, 49, 47))};
    const RGB c2{Extend4(Bits(bits, 46, 43)), Extend4(Bits(bits, 42, 39)), Extend4(Bits(bits, 38, 35))};
    const int v1 = c1.r * 65536 + c1.g * 256 + c1.b, v2 = c2.r * 65536 + c2.g * 256 + c2.b;
    const int d = kDistances[Bit(bits, 34) * 4 + Bit(bits, 32) * 2 + (v1 >= v2 ? 1 : 0)];
    const RGB paint[4] = {c1, c1, c2, c2};
    const int delta[4] = {d, -d, d, -d};
    DecodePaint(bits, paint, delta, scratch, punchTransparency);
}

void DecodePlanar(uint64_t bits, uint8_t* scratch)
{
    auto e6 = [](uint32_t v) { return static_cast<int>((v << 2) | (v >> 4)); };
    auto e7 = [](uint32_t v) { return static_cast<int>((v << 1) | (v >> 6)); };
    const int o[3] = {e6(Bits(bits, 62, 57)), e7(Bit(bits, 56) << 6 | Bits(bits, 54, 49)),
                      e6(Bit(bits, 48) << 5 | Bits(bits, 44, 43) << 3 | Bits(bits, 41, 39))};
    const int h[3] = {e6(Bits(bits, 38, 34) << 1 | Bit(bits, 32)), e7(Bits(bits, 31, 25)),
                      e6(Bits(bits, 24, 19))};
    const int v[3] = {e6(Bits(bits, 18, 13)), e7(Bits(bits, 12, 6)), e6(Bits(bits, 5, 0))};
    for (int c = 0; c < 3; ++c)
    {
        int rowStart = 4 * o[c] + 2;
        for (int y = 0; y < 4; ++y, rowStart += v[c] - o[c])
        {
            int t = rowStart;
            for (int x = 0; x < 4; ++x, t += h[c] - o[c])
                scratch[16 * y + 4 * x + c] = static_cast<uint8_t>(t < 0 ? 0 : (t >= 1024 ? 255 : t >> 2));
        }
    }
    for (int i = 0; i < 16; ++i)
        scratch[4 * i + 3] = 255;
}

// Differential-family decoding shared by colour and punchthrough blocks.
void DecodeDifferential(uint64_t bits, uint8_t* scratch, bool punchTransparency)
{
    const int r1 = static_cast<int>(Bits(bits, 63, 59)), g1 = static_cast<int>(Bits(bits, 55, 51)),
              b1 = static_cast<int>(Bits(bits, 47, 43));
    const int r2 = r1 + SignExtend3(Bits(bits, 58, 56)), g2 = g1 + SignExtend3(Bits(bits, 50, 48)),
              b2 = b1 + SignExtend3(Bits(bits, 42, 40));
    if (r2 < 0 || r2 > 31)
        DecodeT(bits, scratch, punchTransparency);
    else if (g2 < 0 || g2 > 31)
        DecodeH(bits, scratch, punchTransparency);
    else if (b2 < 0 || b2 > 31)
        DecodePlanar(bits, scratch);
    else
        DecodeSubBlocks(bits, RGB{Extend5(r1), Extend5(g1), Extend5(b1)},
                        RGB{Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))}, scratch,
                        punchTransparency);
}

// Copy steps: the top-left columns x rows of the scratch into the destination in the output packing.
enum class Copy
{
    RGB565,
    RGBA32Opaque,
    RGBA4444,
    RGBA32,
    Alpha4444,   // the whole word from A
    Colour4444,  // R, G, B nibbles, keeping alpha
    ColourBytes, // bytes R, G, B only
    AlphaByte,   // byte A only
    RedOpaque,   // (R, 0, 0, 255)
    GreenByte,   // byte G only
};

template <Copy Mode>
void CopyOut(const uint8_t* scratch, uint8_t* dst, int pitch, int columns, int rows, int bpp)
{
    for (int y = 0; y < rows; ++y)
    {
        uint8_t* out = dst + static_cast<int64_t>(y) * pitch;
        for (int x = 0; x < columns; ++x, out += bpp)
        {
            const uint8_t* s = scratch + 16 * y + 4 * x;
            if constexpr (Mode == Copy::RGB565)
            {
                const uint32_t w = (s[0] >> 3) << 11 | (s[1] >> 2) << 5 | (s[2] >> 3);
                out[0] = uint8_t(w), out[1] = uint8_t(w >> 8);
            }
            else if constexpr (Mode == Copy::RGBA4444)
            {
                const uint32_t w = (s[0] >> 4) << 12 | (s[1] >> 4) << 8 | (s[2] >> 4) << 4 | (s[3] >> 4);
                out[0] = uint8_t(w), out[1] = uint8_t(w >> 8);
            }
            else if constexpr (Mode == Copy::Alpha4444)
                out[0] = uint8_t(s[3] >> 4), out[1] = 0;
            else if constexpr (Mode == Copy::Colour4444)
            {
                const uint32_t w = (s[0] >> 4) << 12 | (s[1] >> 4) << 8 | (s[2] >> 4) << 4 | (out[0] & 0xF);
                out[0] = uint8_t(w), out[1] = uint8_t(w >> 8);
            }
            else if constexpr (Mode == Copy::RGBA32Opaque)
                out[0] = s[0], out[1] = s[1], out[2] = s[2], out[3] = 255;
            else if constexpr (Mode == Copy::RGBA32)
                std::memcpy(out, s, 4);
            else if constexpr (Mode == Copy::ColourBytes)
                out[0] = s[0], out[1] = s[1], out[2] = s[2];
            else if constexpr (Mode == Copy::AlphaByte)
                out[3] = s[3];
            else if constexpr (Mode == Copy::RedOpaque)
                out[0] = s[0], out[1] = 0, out[2] = 0, out[3] = 255;
            else
                out[1] = s[1];
        }
    }
}

enum class Family
{
    Colour,
    Punchthrough,
    EACRed,
    EACGreen,
    EACAlpha,
};

template <Family F, Copy Mode>
void DecodeAndCopy(uint64_t bits, uint8_t* dst, int pitch, int, int, int columns, int rows, int bpp,
                   uint8_t* scratch)
{
    if constexpr (F == Family::Colour)
        DecodeETC2ColorBlock(bits, scratch);
    else if constexpr (F == Family::Punchthrough)
        DecodeETC2PunchthroughBlock(bits, scratch);
    else
        DecodeEACBlock(bits, scratch, F == Family::EACRed ? 0 : F == Family::EACGreen ? 1 : 3);
    CopyOut<Mode>(scratch, dst, pitch, columns, rows, bpp);
}
} // namespace

void DecodeETC2ColorBlock(uint64_t bits, uint8_t* scratch)
{
    if (Bit(bits, 33) == 0)
    {
        // Individual mode: two 4-bit base colours.
        const RGB base1{Extend4(Bits(bits, 63, 60)), Extend4(Bits(bits, 55, 52)),
                        Extend4(Bits(bits, 47, 44))};
        const RGB base2{Extend4(Bits(bits, 59, 56)), Extend4(Bits(bits, 51, 48)),
                        Extend4(Bits(bits, 43, 40))};
        DecodeSubBlocks(bits, base1, base2, scratch, false);
        return;
    }
    DecodeDifferential(bits, scratch, false);
}

void DecodeETC2PunchthroughBlock(uint64_t bits, uint8_t* scratch)
{
    DecodeDifferential(bits, scratch, Bit(bits, 33) == 0);
}

void DecodeEACBlock(uint64_t bits, uint8_t* scratch, int channel)
{
    const int base = static_cast<int>(Bits(bits, 63, 56)), multiplier = static_cast<int>(Bits(bits, 55, 52));
    const int* modifiers = kAlphaModifiers[Bits(bits, 51, 48)];
    for (int k = 0; k < 16; ++k)
    {
        const int index = static_cast<int>(Bits(bits, 47 - 3 * k, 45 - 3 * k));
        scratch[16 * (k & 3) + 4 * (k >> 2) + channel] = Clamp255(base + modifiers[index] * multiplier);
    }
}

void DecompressETCToRGB565(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                           int dstHeight)
{
    BlockWalker16(FetchBlock8, DecodeAndCopy<Family::Colour, Copy::RGB565>, FetchNoBlock, SkipBlock, dst, src,
                  width, height, dstWidth, dstHeight);
}

void DecompressETCToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                           int dstHeight)
{
    BlockWalker32(FetchBlock8, DecodeAndCopy<Family::Colour, Copy::RGBA32Opaque>, FetchNoBlock, SkipBlock,
                  dst, src, width, height, dstWidth, dstHeight);
}

void DecompressETC2PunchthroughToRGBA4444(uint8_t* dst, const uint8_t* src, int width, int height,
                                          int dstWidth, int dstHeight)
{
    BlockWalker16(FetchBlock8, DecodeAndCopy<Family::Punchthrough, Copy::RGBA4444>, FetchNoBlock, SkipBlock,
                  dst, src, width, height, dstWidth, dstHeight);
}

void DecompressETC2PunchthroughToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                                        int dstHeight)
{
    BlockWalker32(FetchBlock8, DecodeAndCopy<Family::Punchthrough, Copy::RGBA32>, FetchNoBlock, SkipBlock,
                  dst, src, width, height, dstWidth, dstHeight);
}

void DecompressETC2RGBAToRGBA4444(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                                  int dstHeight)
{
    BlockWalker16(FetchBlock16Low, DecodeAndCopy<Family::EACAlpha, Copy::Alpha4444>, FetchBlock16High,
                  DecodeAndCopy<Family::Colour, Copy::Colour4444>, dst, src, width, height, dstWidth,
                  dstHeight);
}

void DecompressETC2RGBAToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                                int dstHeight)
{
    BlockWalker32(FetchBlock16Low, DecodeAndCopy<Family::EACAlpha, Copy::AlphaByte>, FetchBlock16High,
                  DecodeAndCopy<Family::Colour, Copy::ColourBytes>, dst, src, width, height, dstWidth,
                  dstHeight);
}

void DecompressEACRToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                            int dstHeight)
{
    BlockWalker32(FetchBlock8, DecodeAndCopy<Family::EACRed, Copy::RedOpaque>, FetchNoBlock, SkipBlock, dst,
                  src, width, height, dstWidth, dstHeight);
}

void DecompressEACRGToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                             int dstHeight)
{
    BlockWalker32(FetchBlock16Low, DecodeAndCopy<Family::EACRed, Copy::RedOpaque>, FetchBlock16High,
                  DecodeAndCopy<Family::EACGreen, Copy::GreenByte>, dst, src, width, height, dstWidth,
                  dstHeight);
}
