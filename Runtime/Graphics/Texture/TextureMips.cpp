#include "Runtime/Graphics/Texture/TextureMips.h"

#include <cstring>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"

namespace
{
int64_t ChainBytes(int width, int height, int depth, int format, int levels)
{
    return depth > 1 ? TextureSizes::VolumeLevelsSize(levels, width, height, depth, format)
                     : TextureSizes::LevelsSize(width, height, format, levels);
}
} // namespace

bool RebuildMipLevels(uint8_t* chain, int width, int height, int depth, int format, int mipCount)
{
    if (chain == nullptr || mipCount < 2 || width <= 0 || height <= 0 || depth <= 0 ||
        TextureSizes::IsCompressed(format) || !TextureSizes::IsValidFormat(format))
        return false;
    const int full = TextureSizes::MipLevelCount(width, height, depth);
    const int kept = mipCount < full ? mipCount : full;
    const int64_t fullBytes = ChainBytes(width, height, depth, format, full);
    const int64_t keptBytes = ChainBytes(width, height, depth, format, kept);
    const int64_t levelZero = ChainBytes(width, height, depth, format, 1);
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    scratch.resize_initialized(static_cast<size_t>(fullBytes), 0);
    // The kept levels start as they are, so that a format the builder cannot average keeps its bytes.
    memcpy(scratch.data(), chain, static_cast<size_t>(keptBytes));
    BuildMipChain(scratch.data(), width, height, depth, static_cast<TextureFormat>(format));
    memcpy(chain + levelZero, scratch.data() + levelZero, static_cast<size_t>(keptBytes - levelZero));
    return true;
}
