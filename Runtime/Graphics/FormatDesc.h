#pragma once
// One constant description per graphics format: block size and shape, channel swizzle, the fallback and
// alpha-carrying members of its family, the texture and render-texture formats that store it, component
// counts, flags and the family name. Size computations, class tests (compressed, depth, float, ...),
// copy compatibility and the fallback walks of the capability queries read it. Any thread may read it;
// the table is a compile-time constant.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/FormatTypes.h"

enum GraphicsFormatFlags : uint32_t
{
    kFormatFlagCompressed = 0x1,
    kFormatFlagPacked = 0x2, // the family name is the channel layout (packed bit fields, depth/stencil)
    kFormatFlagSRGB = 0x4,
    kFormatFlagNormalized = 0x8,
    kFormatFlagUnsigned = 0x10,
    kFormatFlagSigned = 0x20,
    kFormatFlagInteger = 0x40,
    kFormatFlagFloat = 0x80,
    kFormatFlagDepth = 0x100,
    kFormatFlagStencil = 0x200,
    // Level sizes follow from bits per pixel with a minimum width and height (PVRTC, ETC, ETC2, EAC).
    kFormatFlagMinimumSizeByBits = 0x400,
};

// Swizzle sources: 0-3 read R, G, B, A; 4 is constant zero, 5 constant one.
enum FormatSwizzle : uint8_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

struct GraphicsFormatDesc
{
    uint8_t blockSize; // bytes of one block (uncompressed: bytes per pixel)
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    uint32_t swizzle[4];
    GraphicsFormat fallbackFormat; // next format to try when the device cannot use this one; none ends
    GraphicsFormat alphaFormat;    // the family member that carries alpha
    TextureFormat textureFormat;   // none when no texture format stores this layout
    RenderTextureFormat renderTextureFormat; // kRenderTextureFormatCount when none
    uint8_t colorComponents;                 // depth and stencil count as colour
    uint8_t alphaComponents;
    const char* familyName; // empty for the plain per-channel formats
    uint32_t flags;         // GraphicsFormatFlags
};

// The names the texture code uses for the same things.
using GfxFormat = GraphicsFormat;
using GfxFormatInfo = GraphicsFormatDesc;

// The description of a format; callers pass enumeration values only (0 to 145).
const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format);
inline const GraphicsFormatDesc& GetGfxFormatInfo(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format);
}

inline bool HasGfxFormatFlag(GraphicsFormat format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}
inline bool IsGfxFormatCompressed(GraphicsFormat format)
{
    return HasGfxFormatFlag(format, kFormatFlagCompressed);
}
inline bool IsGfxFormatDepth(GraphicsFormat format)
{
    return HasGfxFormatFlag(format, kFormatFlagDepth);
}
inline bool IsGfxFormatStencil(GraphicsFormat format)
{
    return HasGfxFormatFlag(format, kFormatFlagStencil);
}
inline bool IsGfxFormatFloat(GraphicsFormat format)
{
    return HasGfxFormatFlag(format, kFormatFlagFloat);
}
inline bool IsGfxFormatSRGB(GraphicsFormat format)
{
    return HasGfxFormatFlag(format, kFormatFlagSRGB);
}
inline uint32_t GetGfxFormatBlockBytes(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}
inline uint32_t GetGfxFormatColorComponents(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}
inline uint32_t GetGfxFormatAlphaComponents(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}
inline TextureFormat GetGfxFormatTextureFormat(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}
inline GraphicsFormat GetGfxFormatFallback(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).fallbackFormat;
}
// One alpha channel and no colour channel.
bool IsGfxFormatAlphaOnly(GraphicsFormat format);
// Float with 4 (respectively 2) bytes per component.
bool IsGfxFormatFloat32(GraphicsFormat format);
bool IsGfxFormatHalf(GraphicsFormat format);
// Not normalised, or integer.
bool IsGfxFormatInteger(GraphicsFormat format);
// 1, or for formats sized by bits per pixel the largest block dimension: the smallest level edge.
uint32_t GetGfxFormatMinimumDimension(GraphicsFormat format);
// Bytes of one 2D level (0 for a width or height of 0 or less), and of a volume level.
int64_t GetGfxFormatLevelSize(int width, int height, GraphicsFormat format);
int64_t GetGfxFormatVolumeLevelSize(int width, int height, int depth, GraphicsFormat format);
// The device format of a texture format: its sRGB entry for stored colour space 1 when it has one, else
// its plain entry (kFormatNone for values outside 0 to 65).
GraphicsFormat GetGfxFormatForTextureFormat(TextureFormat format, int colorSpace);
// width * bytes per pixel of the texture format; 0 for block-compressed formats and unknown values.
uint32_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
inline int GetTextureFormatBytesPerPixel(TextureFormat format)
{
    return static_cast<int>(GetRowBytesFromWidthAndFormat(1, format));
}

// Texture-format sizes. Level sizes are 64-bit; a width or height of 0 or less gives 0; the crunched
// formats and the unnamed values 37 to 40 give 0 under every rule.
int64_t GetTextureLevelSize(int width, int height, TextureFormat format);
// Levels of a full mip chain: the bit length of the largest of the three sizes (0 when all are 0).
int GetMipLevelCount(int width, int height, int depth);
// Sum of the first levelCount level sizes of a chain (level i: max(w >> i, 1) x max(h >> i, 1)).
int64_t GetTextureLevelsSize(int width, int height, TextureFormat format, int levelCount);
int64_t GetTextureFullChainSize(int width, int height, TextureFormat format);
int64_t GetTextureLevelSizeAt(int width, int height, TextureFormat format, int level);
// 4 for the 4x4-block formats (DXT, BC, ETC, EAC, ATC and their crunched forms), 1 for all others.
int GetTextureFormatSizeAlignment(TextureFormat format);
// The ASTC texture formats (48 to 59).
bool IsASTCTextureFormat(TextureFormat format);
// Pixels along one side of a compressed block: the ASTC footprint (4 to 12), 4 for every other format.
int GetTextureFormatBlockEdge(TextureFormat format);
// Smallest width and height of a decoded level (16 PVRTC 2 bpp, 8 PVRTC 4 bpp and 60/61, 4 block formats).
int GetTextureFormatMinimumLevelSize(TextureFormat format);
bool TextureFormatHasAlpha(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsHDRTextureFormat(TextureFormat format);
// Formats pixels can be read back into (and a cube map rendered into); Alpha8 only on the OpenGL-family
// renderers (8, 11) and the Metal device (16).
bool IsReadableTextureFormat(TextureFormat format, int rendererType);
bool IsDepthRenderTextureFormat(RenderTextureFormat format);
bool IsHDRRenderTextureFormat(RenderTextureFormat format);
// Bytes of zeros every image buffer carries after its pixels.
constexpr int kImageBufferSlack = 16;
inline int GetImageBufferSlack()
{
    return kImageBufferSlack;
}

// Render-usage pair of the device's per-format render-target test: (capability bit, carried value).
struct RenderUsageEntry
{
    uint32_t capabilityBit;
    uint32_t value;
};
// index 0 to 3; other indices answer {0, 0}.
RenderUsageEntry GetRenderUsageEntry(int index);

// Copies a tightly packed block-compressed image into a destination with wider block rows; with zeroFill
// the rest of each destination row and the destination block rows below the source are cleared.
void CopyBlockRowsPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                         uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill);
// Rewrites 8-byte DXT1 blocks as 16-byte DXT5 blocks with an opaque alpha half.
void ExpandDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* destination,
                            int destinationWidth);

// The descriptive name ("R8 sRGB", "RGBA Compressed ETC2 punchthrough sRGB", "D24 UInt S8 UInt"), for
// messages only.
core::string GetGfxFormatName(GraphicsFormat format);
