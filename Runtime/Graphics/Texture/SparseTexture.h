#pragma once
// A two-dimensional texture whose device storage is divided into tiles that scripts fill or empty one at a
// time. No CPU copy of the pixels is kept.
#include "Runtime/Graphics/Texture/Texture.h"

struct Color32;

class SparseTexture : public Texture
{
    VELMO_DECLARE_OBJECT(SparseTexture, Texture)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SparseTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~SparseTexture() override;

    void CleanupBeforeDelete() override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool forced) override { UnloadStep(); }
    void UploadToGfxDevice() override {}

    // Creates the sparse device texture; false (logged) for bad parameters or without device support.
    bool Create(int width, int height, int format, int mipCount, int colorSpace);
    // Tile contents as RGBA32 colours (null unloads the tile) or as bytes of the texture's format.
    void UpdateTile(int tileX, int tileY, int mip, const uint8_t* rgba32, int count);
    void UpdateTileRaw(int tileX, int tileY, int mip, const uint8_t* bytes, int length);
    void UnloadTile(int tileX, int tileY, int mip) { UpdateTileRaw(tileX, tileY, mip, nullptr, 0); }

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_Created; }
    int GetFormat() const { return m_Format; }

  private:
    bool ValidateTile(int tileX, int tileY, int mip);
    void UnloadStep();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TileWidth = 1;
    int32_t m_TileHeight = 1;
    int32_t m_Format = 5;
    bool m_Created = false;
};
