#pragma once
// Images out of a texture's pixel store: one image of the store (all its mip levels, images one after
// the other) described by a plain view, so the texture classes can hand their store over. Extraction
// picks a level, decrunches or decodes compressed data and converts or scales into the destination;
// filling a level of another store copies compressed blocks unchanged or extracts pixels.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Image/ImageReference.h"

struct TextureDataView
{
    int width = 0;
    int height = 0;
    TextureFormat format = kTexFormatNone;
    int64_t bytesPerImage = 0;
    int imageCount = 0;
    int mipCount = 0;
    uint8_t* data = nullptr;
    size_t dataSize = 0; // bytes behind data; every level read is checked against it
};

// Levels from (w1, h1) down to (w2, h2): max(log2 w1 - log2 w2, log2 h1 - log2 h2, 0), integer logarithms.
int TextureLevelDistance(int w1, int h1, int w2, int h2);

// Fills the destination from image `imageIndex` of the store: level 0, or with pickMip the level nearest
// the destination's size; blit mode 0 also repeats the level's last column and row over a larger
// destination. False (reported where the cause is the data) when nothing was written.
bool ExtractTextureDataImage(const TextureDataView& store, const ImageReference& destination, int blitMode,
                             bool pickMip, int imageIndex);
// Level `level` of image `imageIndex` of target from source: blocks copied unchanged when blockCopy is set
// and the target is compressed, else pixels extracted (bilinear or unscaled).
bool FillTextureDataLevel(const TextureDataView& source, const TextureDataView& target, int imageIndex,
                          int level, bool blockCopy, bool bilinear);
// Copies the blocks of the source level nearest width x height into destination (rows padded and cleared).
bool CopyTextureDataBlocks(const TextureDataView& source, uint8_t* destination, int width, int height,
                           int imageIndex);
