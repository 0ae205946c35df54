#include "Runtime/Graphics/Image/TextureDataExtraction.h"
#include <algorithm>
#include <bit>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Decoders/Decrunch.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool ExtractionIsCrunched(TextureFormat format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched ||
           format == kTexFormatETC_RGBCrunched || format == kTexFormatETC2_RGBACrunched;
}

int ExtractionHighestBit(int v)
{
    return v <= 0 ? 0 : std::bit_width(static_cast<uint32_t>(v)) - 1;
}

// The address of a level, or null when the store does not hold it whole.
uint8_t* ExtractionLevelAddress(const TextureDataView& store, int imageIndex, int level, int64_t& available)
{
    if (store.data == nullptr || imageIndex < 0 || imageIndex >= store.imageCount || level < 0 ||
        level >= std::max(store.mipCount, 1))
        return nullptr;
    const int64_t offset = imageIndex * store.bytesPerImage +
                           GetTextureLevelsSize(store.width, store.height, store.format, level);
    const int64_t size = GetTextureLevelSizeAt(store.width, store.height, store.format, level);
    if (offset < 0 || size <= 0 || uint64_t(offset + size) > store.dataSize)
        return nullptr;
    available = int64_t(store.dataSize) - offset;
    return store.data + offset;
}
} // namespace

int TextureLevelDistance(int w1, int h1, int w2, int h2)
{
    return std::max({ExtractionHighestBit(w1) - ExtractionHighestBit(w2),
                     ExtractionHighestBit(h1) - ExtractionHighestBit(h2), 0});
}

bool ExtractTextureDataImage(const TextureDataView& store, const ImageReference& destination, int blitMode,
                             bool pickMip, int imageIndex)
{
    if (ExtractionIsCrunched(store.format))
    {
        size_t size = store.dataSize;
        TextureFormat format = store.format;
        uint8_t* decoded = store.data == nullptr
                               ? nullptr
                               : DecrunchTextureData(store.data, size, format, store.mipCount, store.width,
                                                     store.height, store.imageCount, kMemTempAlloc);
        if (decoded == nullptr)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        TextureDataView plain = store;
        plain.format = format;
        plain.data = decoded;
        plain.dataSize = size;
        plain.bytesPerImage = int64_t(size) / std::max(store.imageCount, 1);
        const bool ok = ExtractTextureDataImage(plain, destination, blitMode, pickMip, imageIndex);
        VELMO_FREE(kMemTempAlloc, decoded);
        return ok;
    }
    int level = pickMip ? TextureLevelDistance(store.width, store.height, destination.GetWidth(),
                                               destination.GetHeight())
                        : 0;
    level = std::min(level, std::max(store.mipCount, 1) - 1);
    const int w = std::max(1, store.width >> level), h = std::max(1, store.height >> level);
    int64_t available = 0;
    uint8_t* levelData = ExtractionLevelAddress(store, imageIndex, level, available);
    if (levelData == nullptr)
    {
        ErrorString("Texture data is smaller than its level");
        return false;
    }
    if (IsCompressedTextureFormat(store.format))
    {
        Image decoded((w + 3) & ~3, (h + 3) & ~3, kTexFormatRGBA32);
        if (!DecompressTextureImageChecked(store.format, kTexFormatRGBA32, w, h, levelData, size_t(available),
                                           decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()))
            return false;
        BlitImage(destination, decoded.SubRect(0, 0, w, h), blitMode);
    }
    else
    {
        const ImageReference source(w, h, int(GetRowBytesFromWidthAndFormat(w, store.format)), store.format,
                                    levelData);
        if (!source.HasData())
            return false;
        BlitImage(destination, source, blitMode);
    }
    if (blitMode == kBlitNoScale)
        ExtendImageEdges(destination, w, h);
    return true;
}

bool CopyTextureDataBlocks(const TextureDataView& source, uint8_t* destination, int width, int height,
                           int imageIndex)
{
    const int level = std::min(TextureLevelDistance(source.width, source.height, width, height),
                               std::max(source.mipCount, 1) - 1);
    int64_t available = 0;
    const uint8_t* levelData = ExtractionLevelAddress(source, imageIndex, level, available);
    const int sourceWidth = std::max(1, source.width >> level),
              sourceHeight = std::max(1, source.height >> level);
    const int e = GetTextureFormatBlockEdge(source.format);
    // A source level wider or taller (in blocks) than the destination would overrun its rows.
    if (levelData == nullptr || destination == nullptr || (sourceWidth + e - 1) / e > (width + e - 1) / e ||
        (sourceHeight + e - 1) / e > (height + e - 1) / e)
        return false;
    CopyBlockRowsPadded(source.format, levelData, sourceWidth, sourceHeight, destination, width, height,
                        true);
    return true;
}

bool FillTextureDataLevel(const TextureDataView& source, const TextureDataView& target, int imageIndex,
                          int level, bool blockCopy, bool bilinear)
{
    if (source.width == 0 || source.height == 0)
        return false;
    const int w = std::max(1, target.width >> level), h = std::max(1, target.height >> level);
    int64_t available = 0;
    uint8_t* address = ExtractionLevelAddress(target, imageIndex, level, available);
    if (address == nullptr)
        return false;
    if (blockCopy && IsCompressedTextureFormat(target.format))
    {
        // The padded copy writes whole block rows of the target level: it must hold them.
        const int e = GetTextureFormatBlockEdge(target.format);
        const int64_t blockRows = (h + e - 1) / e, rowBlocks = (w + e - 1) / e;
        if (blockRows * rowBlocks * GetTextureLevelSize(e, e, target.format) > available)
            return false;
        return CopyTextureDataBlocks(source, address, w, h, imageIndex);
    }
    const ImageReference view(w, h, int(GetRowBytesFromWidthAndFormat(w, target.format)), target.format,
                              address);
    return ExtractTextureDataImage(source, view, bilinear ? kBlitBilinear : kBlitNoScale, true, imageIndex);
}
