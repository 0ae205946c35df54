#pragma once
// The volume texture: width x height x depth texels of one uncompressed format with an optional mip chain
// in which every axis halves, all levels in one CPU copy (level after level, each slice after slice).
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/VolumeTextureBase.h"

// The largest edge of a volume.
inline constexpr int kTexture3DMaxSize = 2048;

class Texture3D : public VolumeTextureBase
{
    VELMO_DECLARE_OBJECT(Texture3D, Texture)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Texture3D(MemLabelId label, ObjectCreationMode mode) : VolumeTextureBase(label, mode) {}

    int GetDimension() const override { return kTexDim3D; }
    void UploadTexture() override;
    void QueueStreamedUploadOfClass() override;
    uint64_t GetExpectedDataSize() const override;

    // Creates the CPU copy (every byte 0xCD); false, with the texture unchanged, for bad parameters.
    bool InitTexture(int width, int height, int depth, int format, bool mipmap);

  protected:
    int GetMipImageCount() const override { return 1; }
    uint64_t GetMipImageStride() const override { return GetExpectedDataSize(); }
    int GetMipImageDepth() const override { return m_Depth; }
    const char* GetCompressedMipsMessage() const override { return kTextureRebuildCompressedMips; }
};
