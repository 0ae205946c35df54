#pragma once
// The bare texture through which the rendering surface's colour buffer is sampled when a lower-resolution
// rendering is blitted to the back buffer: the platform layer sets its size and maps its texture id to the
// surface's native texture each time it blits. Nothing of it is stored beyond the texture base part.
#include "Runtime/Graphics/Texture/Texture.h"

class LowerResBlitTexture : public Texture
{
    VELMO_DECLARE_OBJECT(LowerResBlitTexture, Texture)
  public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    void CleanupBeforeDelete() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool forced) override {}
    void UploadToGfxDevice() override {}

    // The surface's size; the texel size follows.
    void SetSize(int width, int height);

  private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
