#pragma once
// A texture of six square faces: a Texture2D whose pixel store holds six images (one per face, each with
// its mip levels), uploaded as a cube with clamped wrapping, plus the references to the textures the faces
// were made from.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

class GfxDevice;

// Uploads six faces (face after face in data, each faceSize bytes with its mip chain) as a cube: the device
// takes them level by level with six faces each. False (nothing uploaded) when the faces do not hold their
// levels.
bool UploadCubemapData(GfxDevice& device, TextureID texture, const uint8_t* data, uint64_t dataSize,
                       uint64_t faceSize, int width, int mipCount, int format, int colorSpace, int usage);

class Cubemap : public Texture2D
{
    VELMO_DECLARE_OBJECT(Cubemap, Texture2D)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);

    int GetDataDepth() const override { return 6; }
    int GetDimension() const override { return kTexDimCube; }
    // Square, power-of-two where the device needs it, then the Texture2D creation with six images.
    bool InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount,
                     intptr_t nativeTexture, int dimension) override;
    void UploadTexture() override;
    void RebuildMipMap() override;

    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

  private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
