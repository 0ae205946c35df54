// Sparse textures of the OpenGL ES device.
#include <algorithm>
#include <cstdio>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

GfxTileSize GfxDeviceGLES::CreateSparseTexture(TextureID texture, uint32_t widthIn, uint32_t heightIn,
                                               uint32_t format, uint32_t mipCountIn)
{
    const GfxTileSize none{1, 1};
    m_SparseTextures.Forget(texture);
    if (widthIn > 0x7FFFFFFFu || heightIn > 0x7FFFFFFFu || mipCountIn > 32)
        return none;
    const int32_t width = static_cast<int32_t>(widthIn), height = static_cast<int32_t>(heightIn);
    const int32_t mipCount = static_cast<int32_t>(mipCountIn);
    const GlesFormatDesc& desc = m_Tables.GetFormatDesc(static_cast<int>(format));
    if (!GetGraphicsCaps().hasSparseTextures || m_Api.glTexPageCommitment == nullptr ||
        m_Api.glTexStorage2D == nullptr || desc.internalFormat == 0 || texture == 0 || width <= 0 ||
        height <= 0 || mipCount < 1)
        return none;
    GLint pageWidth = 0, pageHeight = 0;
    m_Api.glGetInternalformativ(GL_TEXTURE_2D, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1,
                                &pageWidth);
    m_Api.glGetInternalformativ(GL_TEXTURE_2D, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1,
                                &pageHeight);
    if (!IsGlesSparseSizeValid(pageWidth, width) || !IsGlesSparseSizeValid(pageHeight, height))
    {
        char message[192];
        std::snprintf(message, sizeof(message),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                      "%ix%i; trying to create texture of size %ix%i",
                      pageWidth, pageHeight, width, height);
        ErrorString(message);
        return none;
    }
    // A fresh texture under the id (immutable storage cannot be specified twice).
    DeleteTexture(texture);
    GlesTextureRecord* record = new GlesTextureRecord;
    m_Api.glGenTextures(1, &record->name);
    record->target = GL_TEXTURE_2D;
    record->format = static_cast<int32_t>(format);
    record->width = width;
    record->height = height;
    record->levels = mipCount;
    m_TextureRecords.insert(record);
    m_TextureIds.Set(texture, reinterpret_cast<intptr_t>(record));
    m_Api.BindTexture(0, GL_TEXTURE_2D, record->name);
    m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_EXT, GL_TRUE);
    m_Api.glTexStorage2D(GL_TEXTURE_2D, mipCount, desc.internalFormat, width, height);
    GLint sparseLevels = 0;
    m_Api.glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_EXT, &sparseLevels);
    // The mip tail is resident as a whole.
    if (sparseLevels < mipCount)
        m_Api.glTexPageCommitment(GL_TEXTURE_2D, sparseLevels, 0, 0, 0, std::max(width >> sparseLevels, 1),
                                  std::max(height >> sparseLevels, 1), 1, GL_TRUE);
    GlesSparseTexture entry;
    entry.width = width;
    entry.height = height;
    entry.pageWidth = pageWidth;
    entry.pageHeight = pageHeight;
    entry.sparseLevels = sparseLevels;
    entry.format = static_cast<int32_t>(format);
    entry.mipCount = mipCount;
    m_SparseTextures.Add(texture, entry);
    return GfxTileSize{static_cast<uint32_t>(pageWidth), static_cast<uint32_t>(pageHeight)};
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, uint32_t tileXIn, uint32_t tileYIn,
                                            uint32_t mipIn, const void* data, uint32_t size,
                                            uint32_t /*value*/)
{
    if (tileXIn > 0x7FFFFFFFu || tileYIn > 0x7FFFFFFFu || mipIn > 31)
    {
        ErrorString("OPENGL: sparse texture tile outside its mip level");
        return;
    }
    const int32_t tileX = static_cast<int32_t>(tileXIn), tileY = static_cast<int32_t>(tileYIn);
    const int32_t mip = static_cast<int32_t>(mipIn);
    const GlesSparseTexture* entry = m_SparseTextures.Find(texture);
    const GlesTextureRecord* record = GetTextureRecord(texture);
    if (entry == nullptr || record == nullptr)
        return;
    GlesSparseTile tile;
    if (!GlesSparseTextures::GetTile(*entry, tileX, tileY, mip, tile))
    {
        ErrorString("OPENGL: sparse texture tile outside its mip level");
        return;
    }
    const GlesFormatDesc& desc = m_Tables.GetFormatDesc(entry->format);
    const uint64_t bytes = GetGlesTextureLevelSize(desc, tile.width, tile.height);
    if (data != nullptr && (bytes == 0 || size < bytes))
    {
        ErrorString("OPENGL: sparse texture tile data shorter than the tile");
        return;
    }
    m_Api.BindTexture(0, GL_TEXTURE_2D, record->name);
    if (tile.pages)
        m_Api.glTexPageCommitment(GL_TEXTURE_2D, mip, tile.x, tile.y, 0, entry->pageWidth, entry->pageHeight,
                                  1, data != nullptr ? GL_TRUE : GL_FALSE);
    if (data == nullptr)
        return;
    m_Api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (desc.externalFormat == 0)
        m_Api.glCompressedTexSubImage2D(GL_TEXTURE_2D, mip, tile.x, tile.y, tile.width, tile.height,
                                        desc.internalFormat, static_cast<GLsizei>(bytes), data);
    else
        m_Api.glTexSubImage2D(GL_TEXTURE_2D, mip, tile.x, tile.y, tile.width, tile.height,
                              desc.externalFormat, desc.type, data);
}
