#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void LowerResBlitTexture::CleanupBeforeDelete()
{
    // The id maps to the surface's native texture, which the device does not own.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->UnregisterNativeTexture(GetTextureID());
    Texture::CleanupBeforeDelete();
}

void LowerResBlitTexture::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    SetTexelSize(width > 0 ? 1.0f / static_cast<float>(width) : 1.0f, height > 0 ? 1.0f / static_cast<float>(height) : 1.0f);
}
