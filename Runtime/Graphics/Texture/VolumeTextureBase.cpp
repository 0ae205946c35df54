#include "Runtime/Graphics/Texture/VolumeTextureBase.h"

#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureMips.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"

VolumeTextureBase::~VolumeTextureBase()
{
    FreePixels();
    DestroyGfxTexture();
}

void VolumeTextureBase::CleanupBeforeDelete()
{
    DestroyGfxTexture();
    Texture::CleanupBeforeDelete();
}

void VolumeTextureBase::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    if ((mode != kDefaultAwakeFromLoad && mode != kInstantiateOrCreateFromCodeAwakeFromLoad) || !m_Pixels.empty())
        if (!FinishStreamedUpload())
            UploadTexture();
}

void VolumeTextureBase::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void VolumeTextureBase::ApplySettings()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((TextureSizes::IsHalf(m_Format) && !caps.hasHalfFloatTextureFiltering) ||
        (TextureSizes::IsFloat(m_Format) && !caps.hasFloatTextureFiltering))
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
    Texture::ApplySettings();
}

bool VolumeTextureBase::CanReload() const
{
    return !m_Pixels.empty() || IsStoredOnDisk();
}

void VolumeTextureBase::UnloadFromGfxDevice(bool forced)
{
    if (m_Unreloadable && !forced)
        return;
    DestroyGfxTexture();
}

void VolumeTextureBase::UploadToGfxDevice()
{
    if (m_Unreloadable)
        return;
    if (!ReloadFromDiskKeepingSettings(nullptr, m_IsReadable))
        UploadTexture();
}

void VolumeTextureBase::AfterDataRead()
{
    Texture::AfterDataRead();
    if (m_StreamData.IsStreamed())
        QueueStreamedUploadOfClass();
}

bool VolumeTextureBase::FinishStreamedUpload()
{
    if (!m_StreamData.IsStreamed())
        return false;
    RegisterTextureID(m_TexID, this);
    if (CompleteStreamedUpload())
        m_DeviceCreated = true;
    FreePixels();
    m_DataSize = 0;
    return true;
}

void VolumeTextureBase::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void VolumeTextureBase::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.empty())
        return;
    if (TextureSizes::IsCompressed(m_Format))
    {
        ErrorStringObject(GetCompressedMipsMessage(), GetInstanceID());
        return;
    }
    if (m_Pixels.size() < GetExpectedDataSize())
        return;
    for (int image = 0; image < GetMipImageCount(); ++image)
        RebuildMipLevels(GetPixelData() + image * GetMipImageStride(), m_Width, m_Height, GetMipImageDepth(), m_Format,
                         m_MipCount);
}

void VolumeTextureBase::DestroyGfxTexture()
{
    if (!m_DeviceCreated)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_DeviceCreated = false;
}

void VolumeTextureBase::FinishUpload()
{
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetTextureName(m_TexID, GetName());
    m_DeviceCreated = true;
    if (!m_IsReadable)
    {
        FreePixels();
        m_DataSize = 0;
    }
}

bool VolumeTextureBase::AllocatePixels(uint64_t size, uint64_t slack, uint8_t fill)
{
    dynamic_array<uint8_t> pixels(kMemTexture);
    pixels.resize_uninitialized(static_cast<size_t>(size + slack));
    if (pixels.size() != size + slack)
        return false;
    memset(pixels.data(), fill, pixels.size());
    m_Pixels.swap(pixels);
    return true;
}

void VolumeTextureBase::FreePixels()
{
    dynamic_array<uint8_t> none(kMemTexture);
    m_Pixels.swap(none);
}

void VolumeTextureBase::RefuseStoredData(const char* reason)
{
    char message[256];
    snprintf(message, sizeof(message), kTextureStoredDataInvalid, GetName(), reason);
    ErrorStringObject(message, GetInstanceID());
    FreePixels();
    m_DataSize = 0;
    m_Width = m_Height = m_Depth = 0;
    m_MipCount = 1;
    m_StreamData = StreamingInfo();
}
