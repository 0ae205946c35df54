#include "Runtime/Graphics/Texture/Cubemap.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr int kCubeFaces = 6;
} // namespace

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kMemTexture)
{
    m_SourceTextures.resize_initialized(kCubeFaces);
}

bool Cubemap::InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount,
                          intptr_t nativeTexture, int dimension)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        const int support = GetGraphicsCaps().npotSupport;
        if (mipCount > 1 ? support != 2 : support < 1)
        {
            ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
            return false;
        }
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, kCubeFaces, mipCount, nativeTexture, dimension);
}

void Cubemap::UploadTexture()
{
    TextureData* data = GetTextureData();
    if (GetGLWidth() != GetGLHeight() || data == nullptr || data->GetImageCount() != kCubeFaces)
    {
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        if (data == nullptr)
            return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || EnsureTextureID() == 0)
        return;
    UnshareTextureData();
    data = GetTextureData();
    const int format = data->GetFormat();
    if (TextureSizes::IsCrunched(format))
    {
        // Crunched faces need the crunch kit, which this build does not have.
        ErrorStringObject(kTextureDecrunchFailed, GetInstanceID());
        return;
    }
    const int width = data->GetWidth();
    const int mips = m_MipCount;
    const uint64_t faceSize = static_cast<uint64_t>(TextureSizes::LevelsSize(width, width, format, mips));
    // Six faces holding every level they describe, or nothing reaches the device.
    if (faceSize == 0 || data->GetImageCount() < kCubeFaces || data->GetImageSize() < faceSize ||
        data->GetDataSize() < data->GetImageSize() * kCubeFaces)
    {
        WarningStringObject("Cubemap pixels do not hold six faces with their mip levels; nothing is uploaded",
                            GetInstanceID());
        return;
    }
    // The device takes a cube level by level, each level with its six faces; the store keeps face by face.
    dynamic_array<uint8_t> levelMajor(kMemTempAlloc);
    levelMajor.resize_uninitialized(static_cast<size_t>(faceSize * kCubeFaces));
    uint8_t* out = levelMajor.data();
    for (int level = 0; level < mips; ++level)
    {
        const uint64_t offset = static_cast<uint64_t>(TextureSizes::LevelsSize(width, width, format, level));
        const uint64_t size = static_cast<uint64_t>(TextureSizes::LevelSizeAt(width, width, format, level));
        for (int face = 0; face < kCubeFaces; ++face)
        {
            memcpy(out, data->GetData() + face * data->GetImageSize() + offset, size);
            out += size;
        }
    }
    const GraphicsFormat gfxFormat =
        GetGfxFormatForTextureFormat(static_cast<TextureFormat>(format), GetActiveTextureColorSpace());
    device->UploadTexture2D(m_TexID, kTexDimCube, levelMajor.data(), static_cast<uint32_t>(levelMajor.size()),
                            static_cast<uint32_t>(width), static_cast<uint32_t>(width), gfxFormat,
                            static_cast<uint32_t>(mips), 0, static_cast<uint32_t>(m_LightmapFormat));
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    ApplySettings();
    m_IsUploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const int format = GetTextureFormat();
    if (TextureSizes::IsCompressed(format))
    {
        ErrorStringObject(kTextureRebuildCompressedMips, GetInstanceID());
        return;
    }
    if (GetTextureData() == nullptr || GetTextureData()->GetImageCount() != kCubeFaces)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // Mip generation belongs to the image operations; the faces keep their levels until then.
}

// The Texture2D fields, then the source textures (aligned after the array and after the field).
template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
