#pragma once
// An array of cube maps sampled as one texture: m_CubemapCount cubes of six square faces of m_Width
// texels, one format and one mip count, the face images one after another (element by element, faces in
// cube order) in one CPU copy.
#include "Runtime/Graphics/Texture/VolumeTextureBase.h"

class CubemapArray : public VolumeTextureBase
{
    VELMO_DECLARE_OBJECT(CubemapArray, Texture)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CubemapArray(MemLabelId label, ObjectCreationMode mode) : VolumeTextureBase(label, mode) {}

    int GetDimension() const override { return kTexDimCubeArray; }
    int GetDataHeight() const override { return m_Width; }
    void UploadTexture() override;
    void QueueStreamedUploadOfClass() override;
    uint64_t GetExpectedDataSize() const override { return m_FaceSize * 6 * static_cast<uint64_t>(m_Depth); }

    // Creates the CPU copy (every byte 0xFF); false, with the texture unchanged, for bad parameters.
    bool InitTexture(int width, int height, int cubemapCount, int format, bool mipChain);
    int GetCubemapCount() const { return m_Depth; }
    int GetImageCount() const { return m_Depth * 6; }
    uint64_t GetFaceSize() const { return m_FaceSize; }

  protected:
    int GetMipImageCount() const override { return m_Depth * 6; }
    uint64_t GetMipImageStride() const override { return m_FaceSize; }
    const char* GetCompressedMipsMessage() const override { return "Rebuilding mipmaps of compressed CubemapArray textures is not supported"; }
  private:
    uint64_t m_FaceSize = 0;
};
