#include "Runtime/Graphics/Texture/Texture2D.h"

#include <cstdio>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureMips.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The device reads mip chains in full or not at all for these renderer kinds when it lacks partial
// chains; every back end here takes partial chains.
constexpr bool kDeviceForcesPowerOfTwoCompressed = false;
} // namespace

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
    UnloadSteps();
}

MemLabelId Texture2D::GetTextureDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

void Texture2D::CleanupBeforeDelete()
{
    UnloadSteps();
    UnregisterTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    Super::CleanupBeforeDelete();
}

void Texture2D::UnloadSteps()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
    {
        m_IsUploaded = m_UnscaledTextureInUse = false;
        return;
    }
    if ((m_InitFlags & kTexCreateNativeTexture) != 0 && m_TexID != 0)
        device->UnregisterNativeTexture(m_TexID);
    if (m_IsUploaded)
    {
        device->DeleteTexture(m_TexID);
        m_IsUploaded = false;
    }
    if (m_UnscaledTextureInUse)
    {
        device->DeleteTexture(m_UnscaledTexID);
        m_UnscaledTextureInUse = false;
    }
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kAwakeFromLoadSkipUpload) != 0)
        return;
    if (!FinishStreamedUpload() && m_TexData != nullptr)
        UploadTexture();
}

void Texture2D::GetTexelSize(float& x, float& y) const
{
    if (m_UnscaledTextureInUse)
    {
        x = 1.0f / static_cast<float>(m_Width);
        y = 1.0f / static_cast<float>(m_Height);
        return;
    }
    Texture::GetTexelSize(x, y);
}

int Texture2D::GetGLSize(int size, bool hasMips, int format)
{
    const int support = GetGraphicsCaps().npotSupport;
    const int block = TextureSizes::SizeAlignment(format);
    int d = (size + block - 1) / block * block;
    if (TextureSizes::IsCompressed(format) && support <= 1 && kDeviceForcesPowerOfTwoCompressed)
        d = NextPowerOfTwoSize(d);
    if (hasMips ? support == 2 : support > 0)
        return d;
    return NextPowerOfTwoSize(d);
}

bool Texture2D::IsNonPowerOfTwoAllowed() const
{
    const int support = GetGraphicsCaps().npotSupport;
    if (support == 0)
        return false;
    if (support == 1 && kDeviceForcesPowerOfTwoCompressed && TextureSizes::IsCompressed(GetTextureFormat()))
        return false;
    return IsNonPowerOfTwoAllowedFor(HasMipMap());
}

bool Texture2D::CanReload() const
{
    if (m_ReadabilityRemoved || (m_InitFlags & kTexCreateNativeTexture) != 0)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsStoredOnDisk();
}

int Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_TextureFormat != -1 ? m_TextureFormat : kTexFormatARGB32;
}

int Texture2D::GetMipmapCount() const
{
    return HasMipMap() ? TextureSizes::MipLevelCount(m_Width, m_Height) : 1;
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    TextureData* copy = m_TexData->Clone();
    m_TexData->Release();
    m_TexData = copy;
}

void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

void Texture2D::ShareTextureData(TextureData* data)
{
    if (data != nullptr)
        data->AddRef();
    ReleaseTextureData();
    m_TexData = data;
}

void Texture2D::UnloadFromGfxDevice(bool forced)
{
    if (m_ReadabilityRemoved && !forced)
        return;
    UnloadSteps();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_ReadabilityRemoved)
        return;
    if (!ReloadFromDiskKeepingSettings(m_TexData, m_IsReadable))
        UploadTexture();
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount,
                            intptr_t nativeTexture, int dimension)
{
    if (static_cast<uint32_t>(width) > kTextureMaxSize || static_cast<uint32_t>(height) > kTextureMaxSize)
    {
        ErrorStringObject(kTextureOutOfRangeSize, GetInstanceID());
        return false;
    }
    if (!TextureSizes::IsValidFormat(format))
    {
        ErrorStringObject(kTextureFormatInvalid, GetInstanceID());
        return false;
    }
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9E5Float && !GetGraphicsCaps().supportsTextureFormat[format])
    {
        char message[96];
        snprintf(message, sizeof(message), kTextureFormatUnsupported, format);
        ErrorStringObject(message, GetInstanceID());
        return false;
    }
    const bool mips = (flags & kTexCreateMipmap) != 0;
    if (mipCount == -1)
        mipCount = mips ? TextureSizes::MipLevelCount(GetGLSize(width, true, format), GetGLSize(height, true, format))
                        : 1;
    // A requested chain longer than the device size allows becomes a single level; the store is sized
    // for the levels the texture keeps, so that its stored size matches its mip count.
    const int glWidth = GetGLSize(width, mips, format);
    const int glHeight = GetGLSize(height, mips, format);
    const int keptMips = mipCount > 0 && mipCount <= TextureSizes::MipLevelCount(glWidth, glHeight) ? mipCount : 1;
    int64_t imageSize = 0;
    if (!TextureSizes::IsCrunched(format))
        imageSize = mips ? TextureSizes::LevelsSize(width, height, format, keptMips)
                         : TextureSizes::LevelSize(width, height, format);
    const int64_t total = imageSize * static_cast<int64_t>(imageCount);
    if (imageCount < 0 || imageSize > INT32_MAX || total > INT32_MAX)
        return false;

    if (nativeTexture != 0)
    {
        // Outside native textures need a device registration call this build does not have.
        ErrorStringObject("Textures made from native texture pointers are not supported", GetInstanceID());
        return false;
    }
    if ((flags & kTexCreateKeepDeviceTexture) != 0)
        ReleaseTextureData();
    else
    {
        ReleaseTextureData();
        UnloadSteps();
    }
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = static_cast<int32_t>(imageSize);
    m_ImageCount = imageCount;
    m_GLWidth = glWidth;
    m_GLHeight = glHeight;
    m_MipCount = mips ? keptMips : 1;
    m_TexData = VELMO_NEW(TextureData, GetTextureDataLabel())(GetTextureDataLabel(), width, height, format,
                                                                static_cast<uint64_t>(imageSize), imageCount,
                                                                m_MipCount, (flags & kTexCreateDontInitializePixels) == 0,
                                                                true);
    SetTexelSize(1.0f / static_cast<float>(m_GLWidth > 0 ? m_GLWidth : 1),
                 1.0f / static_cast<float>(m_GLHeight > 0 ? m_GLHeight : 1));
    m_PowerOfTwo = IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height);
    return true;
}

void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        if ((m_InitFlags & kTexCreateNativeTexture) != 0)
            WarningStringObject(kTextureExternalUpload, GetInstanceID());
        else
            ErrorStringObject(kTextureNoDataToUpload, GetInstanceID());
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || EnsureTextureID() == 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    const int format = m_TexData->GetFormat();
    const int alignment = TextureSizes::SizeAlignment(format);
    if (m_Width % alignment == 0 && m_Height % alignment == 0 && (m_PowerOfTwo || IsNonPowerOfTwoAllowed()))
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    else
    {
        // Scaled and padded copies for devices without the needed non-power-of-two support are made by
        // the image operations; until then the pixels go up at their own size.
        WarningStringObject("Texture size is not supported by the device; uploading it unscaled",
                            GetInstanceID());
    }
    UploadDescription d;
    d.textureID = m_TexID;
    d.data = m_TexData->GetData();
    d.size = m_TexData->GetImageSize();
    if (d.size > m_TexData->GetDataSize())
        d.size = m_TexData->GetDataSize();
    d.width = m_TexData->GetWidth();
    d.height = m_TexData->GetHeight();
    d.mipCount = CountMipmaps();
    d.format = format;
    d.fallbackFormat = m_ForcedFallbackFormat;
    // Bit 0 (the device keeps a reference to the data until it has uploaded) stays clear: the store may
    // go right after this call, so a device that uploads later copies the bytes instead.
    d.uploadFlags = m_IsReadable ? 2 : 0;
    d.usageMode = m_LightmapFormat;
    d.colorSpace = GetActiveTextureColorSpace();
    d.mipLimit = GetMasterTextureLimit();
    d.device = device;
    d.downscaleFallback = m_DownscaleFallback;
    UploadTexture2DFromDescription(d);
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipCount > 1, GetActiveTextureColorSpace(), GetSamplerExtra(),
                            !IsPowerOfTwoSize(d.width) || !IsPowerOfTwoSize(d.height));
    m_IsUploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::ApplySettings()
{
    const int format = GetTextureFormat();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((TextureSizes::IsHalf(format) && !caps.hasHalfFloatTextureFiltering) ||
        (TextureSizes::IsFloat(format) && !caps.hasFloatTextureFiltering))
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetSamplerExtra(), !m_PowerOfTwo);
    if (m_UnscaledTextureInUse)
        m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), colorSpace, GetSamplerExtra(),
                                !m_PowerOfTwo);
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture();
}

void Texture2D::RebuildMipMap()
{
    if ((m_InitFlags & kTexCreateMipmap) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    if (TextureSizes::IsCompressed(m_TexData->GetFormat()))
    {
        ErrorStringObject(kTextureRebuildCompressedMips, GetInstanceID());
        return;
    }
    UnshareTextureData();
    TextureData* data = m_TexData;
    if (!data->HasData())
        return;
    for (int image = 0; image < data->GetImageCount(); ++image)
        if (data->GetImageOffset(image, 0) + data->GetImageSize() <= data->GetDataSize())
            RebuildMipLevels(data->GetImageData(image, 0), data->GetWidth(), data->GetHeight(), 1, data->GetFormat(),
                             data->GetMipCount());
}

void Texture2D::AfterDataRead()
{
    Super::AfterDataRead();
    const int64_t imageSize = TextureSizes::IsCrunched(m_TextureFormat)
                                  ? static_cast<int64_t>(m_StreamData.size)
                                  : TextureSizes::LevelsSize(m_Width, m_Height, m_TextureFormat, m_MipCount);
    QueueStreamedUpload(GetDimension() == kTexDimCube ? kTexDimCube : kTexDim2D, static_cast<uint64_t>(imageSize),
                        m_ImageCount > 0 ? m_ImageCount : 1, 0, m_Width, m_Height, 1, m_TextureFormat);
}

bool Texture2D::FinishStreamedUpload()
{
    if (!m_StreamData.IsStreamed())
        return false;
    RegisterTextureID(m_TexID, this);
    if (CompleteStreamedUpload())
        m_IsUploaded = true;
    // A streamed texture keeps no CPU copy, whatever its readable flag says.
    ReleaseTextureData();
    return true;
}
