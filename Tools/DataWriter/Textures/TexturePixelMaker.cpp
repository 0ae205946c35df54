// The texture writer's pixels: a deterministic RGBA8 source image and its packing into each texture
// format. The packing is this writer's own (the engine's converters are not used), so that tests can
// compare what the device shows with an independent expectation.
#include <cmath>
#include <cstring>
#include <squish.h>
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Tools/DataWriter/Textures/TextureDataWriter.h"

namespace
{
uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint8_t bytes[4];
    memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutHalf(std::vector<uint8_t>& out, float value)
{
    const _Float16 half = static_cast<_Float16>(value);
    uint16_t bits;
    memcpy(&bits, &half, 2);
    Put16(out, bits);
}

// Shared-exponent RGB (5 exponent bits, 9 mantissa bits per channel, bias 15).
uint32_t PackRGB9E5(float r, float g, float b)
{
    const float largest = std::fmax(r, std::fmax(g, b));
    int exponent = largest <= 0.0f ? -16 : static_cast<int>(std::floor(std::log2(largest))) + 1;
    if (exponent < -15)
        exponent = -15;
    float scale = std::ldexp(1.0f, 9 - exponent);
    if (static_cast<int>(std::lround(largest * scale)) == 512)
    {
        ++exponent;
        scale *= 0.5f;
    }
    const uint32_t rm = static_cast<uint32_t>(std::lround(r * scale));
    const uint32_t gm = static_cast<uint32_t>(std::lround(g * scale));
    const uint32_t bm = static_cast<uint32_t>(std::lround(b * scale));
    return rm | (gm << 9) | (bm << 18) | (static_cast<uint32_t>(exponent + 15) << 27);
}

// Blocks for the compressed formats libsquish does not make: seeded bytes; ETC1 blocks in individual mode
// (always a valid ETC1 block).
void MakeBlocks(int format, int width, int height, uint32_t seed, std::vector<uint8_t>& out)
{
    const int64_t size = TextureSizes::LevelSize(width, height, format);
    uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    const size_t start = out.size();
    for (int64_t i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(NextRandom(state) >> 24));
    if (format == kTexFormatETC_RGB || format == kTexFormatETCStyle_RGB4)
        for (size_t block = start; block + 8 <= out.size(); block += 8)
            out[block + 3] &= static_cast<uint8_t>(~0x02u);
}
} // namespace

std::vector<uint8_t> MakeTextureSourceImage(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    uint32_t state = seed * 747796405u + 2891336453u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            const uint32_t noise = NextRandom(state);
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1) ^ (noise & 0x0F));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1) ^ ((noise >> 4) & 0x0F));
            p[2] = static_cast<uint8_t>((x + y) * 37 + (noise >> 8));
            p[3] = static_cast<uint8_t>(255 - ((noise >> 16) & 0x7F));
        }
    return rgba;
}

bool PackTextureLevel(int format, const uint8_t* rgba, int width, int height, uint32_t seed,
                      std::vector<uint8_t>& out)
{
    if (!TextureSizes::IsValidFormat(format) || TextureSizes::IsCrunched(format))
        return false;
    int squishFlags = 0;
    switch (format)
    {
    case kTexFormatDXT1:
        squishFlags = squish::kDxt1;
        break;
    case kTexFormatDXT3:
        squishFlags = squish::kDxt3;
        break;
    case kTexFormatDXT5:
        squishFlags = squish::kDxt5;
        break;
    case kTexFormatBC4:
        squishFlags = squish::kBc4;
        break;
    case kTexFormatBC5:
        squishFlags = squish::kBc5;
        break;
    default:
        break;
    }
    if (squishFlags != 0)
    {
        // Block by block (the library's whole-image entry starts a thread team for every call).
        const int blockBytes = (squishFlags & (squish::kDxt1 | squish::kBc4)) != 0 ? 8 : 16;
        for (int by = 0; by < height; by += 4)
            for (int bx = 0; bx < width; bx += 4)
            {
                uint8_t block[16 * 4] = {};
                int mask = 0;
                for (int py = 0; py < 4; ++py)
                    for (int px = 0; px < 4; ++px)
                    {
                        const int x = bx + px, y = by + py;
                        if (x >= width || y >= height)
                            continue;
                        memcpy(&block[(py * 4 + px) * 4], &rgba[(static_cast<size_t>(y) * width + x) * 4], 4);
                        mask |= 1 << (py * 4 + px);
                    }
                uint8_t packed[16];
                squish::CompressMasked(block, mask, packed, squishFlags | squish::kColourRangeFit);
                out.insert(out.end(), packed, packed + blockBytes);
            }
        return true;
    }
    if (TextureSizes::IsCompressed(format))
    {
        MakeBlocks(format, width, height, seed, out);
        return true;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint8_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
        const float rf = r / 255.0f, gf = g / 255.0f, bf = b / 255.0f, af = a / 255.0f;
        switch (format)
        {
        case kTexFormatAlpha8:
            out.push_back(a);
            break;
        case kTexFormatR8:
            out.push_back(r);
            break;
        case kTexFormatARGB4444:
            Put16(out, static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)));
            break;
        case kTexFormatRGBA4444:
            Put16(out, static_cast<uint16_t>((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4)));
            break;
        case kTexFormatRGB565:
            Put16(out, static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
            break;
        case kTexFormatRGB24:
            out.insert(out.end(), {r, g, b});
            break;
        case kTexFormatBGR24:
            out.insert(out.end(), {b, g, r});
            break;
        case kTexFormatRGBA32:
            out.insert(out.end(), {r, g, b, a});
            break;
        case kTexFormatARGB32:
            out.insert(out.end(), {a, r, g, b});
            break;
        case kTexFormatBGRA32:
            out.insert(out.end(), {b, g, r, a});
            break;
        case kTexFormatRG16:
            out.insert(out.end(), {r, g});
            break;
        case kTexFormatAlpha16:
            Put16(out, static_cast<uint16_t>(a * 257));
            break;
        case kTexFormatYUV422:
            out.insert(out.end(), {r, g});
            break;
        case kTexFormatRHalf:
            PutHalf(out, rf);
            break;
        case kTexFormatRGHalf:
            PutHalf(out, rf);
            PutHalf(out, gf);
            break;
        case kTexFormatRGBAHalf:
            for (float v : {rf, gf, bf, af})
                PutHalf(out, v);
            break;
        case kTexFormatRFloat:
            PutFloat(out, rf);
            break;
        case kTexFormatRGFloat:
            PutFloat(out, rf);
            PutFloat(out, gf);
            break;
        case kTexFormatRGBFloat:
            for (float v : {rf, gf, bf})
                PutFloat(out, v);
            break;
        case kTexFormatRGBAFloat:
            for (float v : {rf, gf, bf, af})
                PutFloat(out, v);
            break;
        case kTexFormatARGBFloat:
            for (float v : {af, rf, gf, bf})
                PutFloat(out, v);
            break;
        case kTexFormatRGB9E5Float:
        {
            const uint32_t packed = PackRGB9E5(rf, gf, bf);
            Put16(out, static_cast<uint16_t>(packed & 0xFFFF));
            Put16(out, static_cast<uint16_t>(packed >> 16));
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool MakeTextureLevels(int format, int width, int height, int mipCount, uint32_t seed, std::vector<uint8_t>& out)
{
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = width >> level > 0 ? width >> level : 1;
        const int h = height >> level > 0 ? height >> level : 1;
        const std::vector<uint8_t> source = MakeTextureSourceImage(w, h, seed + level);
        const size_t before = out.size();
        if (!PackTextureLevel(format, source.data(), w, h, seed + level, out))
            return false;
        // Every level is exactly the engine's level size (the block formats round up to whole blocks).
        out.resize(before + static_cast<size_t>(TextureSizes::LevelSize(w, h, format)));
    }
    return true;
}
