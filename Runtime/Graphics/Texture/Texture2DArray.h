#pragma once
// The two-dimensional array texture: m_Depth slices of equal width, height and format, each with its own
// mip chain, one slice after another in one CPU copy.
#include "Runtime/Graphics/Texture/VolumeTextureBase.h"

class Texture2DArray : public VolumeTextureBase
{
    VELMO_DECLARE_OBJECT(Texture2DArray, Texture)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode) : VolumeTextureBase(label, mode) {}

    int GetDimension() const override { return kTexDim2DArray; }
    void UploadTexture() override;
    void QueueStreamedUploadOfClass() override;
    uint64_t GetExpectedDataSize() const override { return m_SliceSize * static_cast<uint64_t>(m_Depth); }

    // Creates the CPU copy (every byte 0xFF); false, with the texture unchanged, for bad parameters.
    bool InitTexture(int width, int height, int depth, int format, bool mipmap);
    uint64_t GetSliceSize() const { return m_SliceSize; }

  protected:
    int GetMipImageCount() const override { return m_Depth; }
    uint64_t GetMipImageStride() const override { return m_SliceSize; }
    const char* GetCompressedMipsMessage() const override { return "Rebuilding mipmaps of compressed 2DArray textures is not supported"; }
  private:
    uint64_t m_SliceSize = 0;
};
