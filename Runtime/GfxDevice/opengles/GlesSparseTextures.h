#pragma once
// Bookkeeping of sparse (partially resident) 2D textures: per texture id its size, page (tile) size, the
// number of levels made of pages (the smaller levels, the mip tail, are resident as a whole) and format,
// and the pixel region of a tile.
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GlesSparseTexture
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t pageWidth = 1;
    int32_t pageHeight = 1;
    int32_t sparseLevels = 0;
    int32_t format = 0;
    int32_t mipCount = 1;
};

// Whether a texture side fits the page size: a page size of 0 only a side of 0, -1 any side, otherwise a
// multiple of the page.
bool IsGlesSparseSizeValid(int32_t page, int32_t size);

// One tile of one mip level: its pixel rectangle and whether its pages are committed and released
// individually (levels below the sparse level count; the mip tail stays resident).
struct GlesSparseTile
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool pages = false;
};

class GlesSparseTextures
{
  public:
    void Add(TextureID texture, const GlesSparseTexture& entry) { m_Entries[texture] = entry; }
    // True when the id had an entry.
    bool Forget(TextureID texture) { return m_Entries.erase(texture) != 0; }
    const GlesSparseTexture* Find(TextureID texture) const;
    // The tile's region; false for a mip outside the chain or a tile outside the level.
    static bool GetTile(const GlesSparseTexture& entry, int32_t tileX, int32_t tileY, int32_t mip,
                        GlesSparseTile& tile);

  private:
    std::map<TextureID, GlesSparseTexture> m_Entries;
};
