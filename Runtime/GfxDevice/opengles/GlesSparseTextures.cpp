#include "Runtime/GfxDevice/opengles/GlesSparseTextures.h"

#include <algorithm>

bool IsGlesSparseSizeValid(int32_t page, int32_t size)
{
    if (page == -1)
        return true;
    if (page == 0)
        return size == 0;
    return page > 0 && size % page == 0;
}

const GlesSparseTexture* GlesSparseTextures::Find(TextureID texture) const
{
    const auto found = m_Entries.find(texture);
    return found != m_Entries.end() ? &found->second : nullptr;
}

bool GlesSparseTextures::GetTile(const GlesSparseTexture& entry, int32_t tileX, int32_t tileY, int32_t mip,
                                 GlesSparseTile& tile)
{
    if (mip < 0 || mip >= entry.mipCount || mip > 30 || tileX < 0 || tileY < 0 || entry.pageWidth <= 0 ||
        entry.pageHeight <= 0)
        return false;
    const int32_t levelWidth = std::max(1, entry.width >> mip);
    const int32_t levelHeight = std::max(1, entry.height >> mip);
    const int64_t x = int64_t(tileX) * entry.pageWidth, y = int64_t(tileY) * entry.pageHeight;
    if (x >= levelWidth || y >= levelHeight)
        return false;
    tile.x = static_cast<int32_t>(x);
    tile.y = static_cast<int32_t>(y);
    tile.width = std::min(entry.pageWidth, levelWidth);
    tile.height = std::min(entry.pageHeight, levelHeight);
    tile.pages = mip < entry.sparseLevels;
    return true;
}
