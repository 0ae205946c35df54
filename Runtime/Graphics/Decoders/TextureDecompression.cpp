#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Decoders/ASTCDecoder.h"
#include "Runtime/Graphics/Decoders/ETCDecoders.h"
#include "Runtime/Graphics/Decoders/PVRTCDecoder.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
using EntryPoint = void (*)(uint8_t*, const uint8_t*, int, int, int, int);

// The ETC-family decoder for a source and destination pair; null when the pair has none.
EntryPoint ETCEntry(TextureFormat source, TextureFormat destination)
{
    switch (source)
    {
    case kTexFormatETC_RGB:
    case kTexFormatETC2_RGB:
        return destination == kTexFormatRGB565   ? DecompressETCToRGB565
               : destination == kTexFormatRGBA32 ? DecompressETCToRGBA32
                                                 : nullptr;
    case kTexFormatETC2_RGBA_Punchthrough:
        return destination == kTexFormatRGBA4444 ? DecompressETC2PunchthroughToRGBA4444
               : destination == kTexFormatRGBA32 ? DecompressETC2PunchthroughToRGBA32
                                                 : nullptr;
    case kTexFormatETC2_RGBA:
        return destination == kTexFormatRGBA4444 ? DecompressETC2RGBAToRGBA4444
               : destination == kTexFormatRGBA32 ? DecompressETC2RGBAToRGBA32
                                                 : nullptr;
    case kTexFormatEAC_R:
        return DecompressEACRToRGBA32;
    case kTexFormatEAC_RG:
        return DecompressEACRGToRGBA32;
    default:
        return nullptr;
    }
}

bool HasDecoder(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
    case kTexFormatETC_RGB:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatETC2_RGBA:
    case kTexFormatEAC_R:
    case kTexFormatEAC_RG:
        return true;
    default:
        return IsASTCTextureFormat(format);
    }
}
} // namespace

bool DecompressTextureImage(TextureFormat sourceFormat, TextureFormat destinationFormat, int width,
                            int height, const uint8_t* source, int destinationWidth, int destinationHeight,
                            uint8_t* destination)
{
    // PVRTC, ASTC and EAC decode only to 4-byte RGBA pixels: any other destination would be overrun.
    const bool rgbaOnly =
        (sourceFormat >= kTexFormatPVRTC_RGB_2BPP && sourceFormat <= kTexFormatPVRTC_RGBA_4BPP) ||
        IsASTCTextureFormat(sourceFormat) || sourceFormat == kTexFormatEAC_R ||
        sourceFormat == kTexFormatEAC_RG;
    if (rgbaOnly && destinationFormat != kTexFormatRGBA32)
        return false;
    switch (sourceFormat)
    {
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
        return DecompressPVRTC(source, width, height, destination, destinationWidth, destinationHeight, true);
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
        return DecompressPVRTC(source, width, height, destination, destinationWidth, destinationHeight,
                               false);
    default:
        break;
    }
    if (IsASTCTextureFormat(sourceFormat))
    {
        const int edge = GetTextureFormatBlockEdge(sourceFormat);
        return DecompressASTCImage(source, width, height, destinationWidth, destinationHeight, destination,
                                   edge, edge);
    }
    if (EntryPoint entry = ETCEntry(sourceFormat, destinationFormat))
    {
        entry(destination, source, width, height, destinationWidth, destinationHeight);
        return true;
    }
    return false;
}

bool DecompressTextureImageEntry(TextureFormat sourceFormat, TextureFormat destinationFormat, int width,
                                 int height, int, const uint8_t* source, int destinationWidth,
                                 int destinationHeight, uint8_t* destination)
{
    return DecompressTextureImage(sourceFormat, destinationFormat, width, height, source, destinationWidth,
                                  destinationHeight, destination);
}

int64_t GetDecompressSourceSize(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0 || !HasDecoder(format))
        return 0;
    switch (format)
    {
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
        return GetPVRTCDataSize(width, height, true);
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
        return GetPVRTCDataSize(width, height, false);
    case kTexFormatETC2_RGBA:
    case kTexFormatEAC_RG:
        return int64_t((width + 3) / 4) * ((height + 3) / 4) * 16;
    default:
        break;
    }
    if (IsASTCTextureFormat(format))
    {
        const int edge = GetTextureFormatBlockEdge(format);
        return int64_t((width + edge - 1) / edge) * ((height + edge - 1) / edge) * 16;
    }
    return int64_t((width + 3) / 4) * ((height + 3) / 4) * 8;
}

bool DecompressTextureImageChecked(TextureFormat sourceFormat, TextureFormat destinationFormat, int width,
                                   int height, const uint8_t* source, size_t sourceBytes,
                                   int destinationWidth, int destinationHeight, uint8_t* destination)
{
    const int64_t needed = GetDecompressSourceSize(sourceFormat, width, height);
    if (needed > 0 && static_cast<uint64_t>(needed) > sourceBytes)
    {
        ErrorString(
            FormatString("Compressed image data too short: %dx%d of format %d needs %lld bytes, %zu given",
                         width, height, sourceFormat, static_cast<long long>(needed), sourceBytes)
                .c_str());
        return false;
    }
    return DecompressTextureImage(sourceFormat, destinationFormat, width, height, source, destinationWidth,
                                  destinationHeight, destination);
}

void WarnTextureFormatDecompressed(TextureFormat format)
{
    const char* family = nullptr;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        family = "DXT";
        break;
    case kTexFormatBC6H:
    case kTexFormatBC7:
        family = "BC6H/BC7";
        break;
    case kTexFormatBC4:
    case kTexFormatBC5:
        family = "BC4/BC5";
        break;
    case kTexFormatDXT1Crunched:
    case kTexFormatDXT5Crunched:
        family = "Crunch";
        break;
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
        family = "PVRTC";
        break;
    case kTexFormatETC_RGB:
    case kTexFormatETC_RGBCrunched:
        family = "ETC";
        break;
    case kTexFormatATC_RGB:
    case kTexFormatATC_RGBA:
        family = "ATC";
        break;
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_Signed:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_Signed:
        family = "EAC";
        break;
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatETC2_RGBA:
    case kTexFormatETC2_RGBACrunched:
        family = "ETC2";
        break;
    default:
        if (IsASTCTextureFormat(format))
            family = "ASTC";
        break;
    }
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n",
                     format);
}

void WarnGfxFormatDecompressed(GraphicsFormat format)
{
    const core::string name = GetGfxFormatName(format);
    PrintConsole("WARNING: %s format is not supported, decompressing texture\n", name.c_str());
}

namespace
{
// Writes an RGBA32 image into a destination graphics format: RGBA8 rows as they are, R8 and RG8 (either
// colour space) by keeping the first channels, other integer layouts through the image converter.
bool StoreDecodedRGBA(const uint8_t* rgba, int width, int height, GraphicsFormat format, uint8_t* destination,
                      int destinationRowBytes)
{
    const int bytes = static_cast<int>(GetGfxFormatBlockBytes(format));
    if (format >= kFormatR8_sRGB && format <= kFormatR8G8B8A8_UNorm)
    {
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* in = rgba + size_t(y) * width * 4;
            uint8_t* out = destination + int64_t(y) * destinationRowBytes;
            for (int x = 0; x < width; ++x, in += 4, out += bytes)
                std::memcpy(out, in, bytes);
        }
        return true;
    }
    const TextureFormat texture = GetGfxFormatTextureFormat(format);
    if (IsGfxFormatCompressed(format) || !IsValidImageFormat(texture) ||
        GetTextureFormatBytesPerPixel(texture) != bytes)
        return false;
    if (!CanBlitImageRemap(kTexFormatRGBA32, texture))
        return false;
    BlitImageRemap(ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)),
                   ImageReference(width, height, destinationRowBytes, texture, destination), kBlitNoScale);
    return true;
}

// The format a decoder of the source writes when asked for the destination's texture format directly.
bool DecodesStraightInto(TextureFormat source, TextureFormat destination)
{
    if (source >= kTexFormatPVRTC_RGB_2BPP && source <= kTexFormatPVRTC_RGBA_4BPP)
        return destination == kTexFormatRGBA32;
    if (IsASTCTextureFormat(source) || source == kTexFormatEAC_R || source == kTexFormatEAC_RG)
        return destination == kTexFormatRGBA32;
    return ETCEntry(source, destination) != nullptr;
}

bool DecodeCompressedSlice(GraphicsFormat sourceFormat, const uint8_t* source,
                           GraphicsFormat destinationFormat, uint8_t* destination, int destinationRowBytes,
                           int width, int height)
{
    const TextureFormat sourceTexture = GetGfxFormatTextureFormat(sourceFormat);
    const TextureFormat destinationTexture = GetGfxFormatTextureFormat(destinationFormat);
    const int bytes = static_cast<int>(GetGfxFormatBlockBytes(destinationFormat));
    const bool tight = !IsGfxFormatCompressed(destinationFormat) && destinationRowBytes == width * bytes;
    if (tight && DecodesStraightInto(sourceTexture, destinationTexture) &&
        GetTextureFormatBytesPerPixel(destinationTexture) == bytes)
        return DecompressTextureImage(sourceTexture, destinationTexture, width, height, source, width, height,
                                      destination);
    // Decode to RGBA scratch, then reduce to the destination layout within its rows.
    if (width <= 0 || height <= 0)
        return true;
    uint8_t* scratch = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, size_t(width) * height * 4));
    bool ok = DecompressTextureImage(sourceTexture, kTexFormatRGBA32, width, height, source, width, height,
                                     scratch);
    if (ok)
        ok = StoreDecodedRGBA(scratch, width, height, destinationFormat, destination, destinationRowBytes);
    VELMO_FREE(kMemTempAlloc, scratch);
    return ok;
}

bool ConvertCompressedSlice(GraphicsFormat sourceFormat, const uint8_t* source,
                            GraphicsFormat destinationFormat, uint8_t* destination, int destinationRowBytes,
                            int width, int height)
{
    const TextureFormat sourceTexture = GetGfxFormatTextureFormat(sourceFormat);
    // The stored level of an ETC-family format whose sides are not multiples of 4 is smaller than the
    // blocks its decoder reads (5x5 ETC: 13 bytes, four blocks): decode from a zero-padded copy instead of
    // reading past the level.
    const int64_t stored = GetGfxFormatLevelSize(width, height, sourceFormat);
    const int64_t read = GetDecompressSourceSize(sourceTexture, width, height);
    if (read > stored && stored >= 0)
    {
        uint8_t* padded = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, size_t(read)));
        std::memcpy(padded, source, size_t(stored));
        std::memset(padded + stored, 0, size_t(read - stored));
        const bool ok = DecodeCompressedSlice(sourceFormat, padded, destinationFormat, destination,
                                              destinationRowBytes, width, height);
        VELMO_FREE(kMemTempAlloc, padded);
        return ok;
    }
    return DecodeCompressedSlice(sourceFormat, source, destinationFormat, destination, destinationRowBytes,
                                 width, height);
}
} // namespace

bool ConvertGfxFormatImage(GraphicsFormat sourceFormat, const uint8_t* source,
                           GraphicsFormat destinationFormat, uint8_t* destination, int destinationRowBytes,
                           int width, int height, int slices)
{
    const int64_t sourceLevel = GetGfxFormatLevelSize(width, height, sourceFormat);
    const int64_t destinationLevel = GetGfxFormatLevelSize(width, height, destinationFormat);
    const bool compressed = IsGfxFormatCompressed(sourceFormat);
    const GraphicsFormatDesc& src = GetGfxFormatInfo(sourceFormat);
    const int sourceRowBytes = src.blockWidth == 0 ? 0 : src.blockSize * width / src.blockWidth;
    const TextureFormat sourceTexture = GetGfxFormatTextureFormat(sourceFormat);
    const TextureFormat destinationTexture = GetGfxFormatTextureFormat(destinationFormat);
    for (int slice = 0; slice < slices; ++slice)
    {
        const uint8_t* in = source + slice * sourceLevel;
        uint8_t* out = destination + slice * destinationLevel;
        if (compressed)
        {
            if (!ConvertCompressedSlice(sourceFormat, in, destinationFormat, out, destinationRowBytes, width,
                                        height))
                return false;
            continue;
        }
        if (sourceFormat == destinationFormat)
        {
            for (int y = 0; y < height; ++y)
                std::memcpy(out + int64_t(y) * destinationRowBytes, in + int64_t(y) * sourceRowBytes,
                            size_t(sourceRowBytes));
            continue;
        }
        const ImageReference from(width, height, sourceRowBytes, sourceTexture, const_cast<uint8_t*>(in));
        const ImageReference to(width, height, destinationRowBytes, destinationTexture, out);
        if (!from.HasData() || !to.HasData() || !CanBlitImageRemap(sourceTexture, destinationTexture))
        {
            ErrorString(FormatString("Converting between graphics formats %d -> %d is not supported",
                                     sourceFormat, destinationFormat)
                            .c_str());
            return false;
        }
        BlitImageRemap(from, to, kBlitNoScale);
    }
    return true;
}

bool ConvertGfxFormatImageTight(GraphicsFormat sourceFormat, const uint8_t* source,
                                GraphicsFormat destinationFormat, uint8_t* destination, int width, int height,
                                int slices)
{
    const GraphicsFormatDesc& d = GetGfxFormatInfo(destinationFormat);
    const int rowBytes = d.blockWidth == 0 ? 0 : d.blockSize * width / d.blockWidth;
    return ConvertGfxFormatImage(sourceFormat, source, destinationFormat, destination, rowBytes, width,
                                 height, slices);
}
