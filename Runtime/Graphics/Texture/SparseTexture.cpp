#include "Runtime/Graphics/Texture/SparseTexture.h"

#include <algorithm>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
bool DeviceHasSparseTextures()
{
    return GetGraphicsCaps().hasSparseTextures != 0 && GetUncheckedGfxDevice() != nullptr;
}

constexpr char kNotEnoughTileData[] = "Not enough data passed for sparse texture tile upload";
} // namespace

SparseTexture::~SparseTexture()
{
    UnloadStep();
}

void SparseTexture::CleanupBeforeDelete()
{
    UnloadStep();
    Texture::CleanupBeforeDelete();
}

void SparseTexture::UnloadStep()
{
    if (!m_Created)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Created = false;
}

bool SparseTexture::Create(int width, int height, int format, int mipCount, int colorSpace)
{
    if (!TextureSizes::IsValidFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (!DeviceHasSparseTextures())
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || height < 1 || width > kTextureMaxSize || height > kTextureMaxSize)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    if (!GetGraphicsCaps().supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    m_ColorSpace = colorSpace;
    m_Width = width;
    m_Height = height;
    const int full = TextureSizes::MipLevelCount(width, height);
    m_MipCount = mipCount == -1 ? full : std::clamp(mipCount, 1, full);
    m_Format = format;
    m_Created = true;
    const GraphicsFormat deviceFormat =
        GetGfxFormatForTextureFormat(static_cast<TextureFormat>(format), GetActiveTextureColorSpace());
    const GfxTileSize tiles = GetGfxDevice().CreateSparseTexture(EnsureTextureID(), static_cast<uint32_t>(width),
                                                                  static_cast<uint32_t>(height), deviceFormat,
                                                                  static_cast<uint32_t>(m_MipCount));
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    m_TileWidth = static_cast<int32_t>(tiles.width);
    m_TileHeight = static_cast<int32_t>(tiles.height);
    return true;
}

bool SparseTexture::ValidateTile(int tileX, int tileY, int mip)
{
    if (!DeviceHasSparseTextures())
        return false;
    const char* error = nullptr;
    if (!m_Created)
        error = "Uploading sparse texture tile before the texture is initialized!";
    else if (mip < 0 || mip >= m_MipCount)
        error = "Invalid mip level for sparse texture tile upload";
    else if (m_TileWidth < 1 || tileX < 0 || tileX >= (m_Width + m_TileWidth - 1) / m_TileWidth)
        error = "Invalid tile X index for sparse texture tile upload";
    else if (m_TileHeight < 1 || tileY < 0 || tileY >= (m_Height + m_TileHeight - 1) / m_TileHeight)
        error = "Invalid tile Y index for sparse texture tile upload";
    if (error != nullptr)
    {
        ErrorStringObject(error, GetInstanceID());
        return false;
    }
    return true;
}

void SparseTexture::UpdateTileRaw(int tileX, int tileY, int mip, const uint8_t* bytes, int length)
{
    if (!ValidateTile(tileX, tileY, mip))
        return;
    const int w = std::min(std::max(m_Width >> mip, 1), m_TileWidth);
    const int h = std::min(std::max(m_Height >> mip, 1), m_TileHeight);
    const int64_t required = TextureSizes::LevelSize(w, h, m_Format);
    if (bytes != nullptr && length < required)
    {
        ErrorStringObject(kNotEnoughTileData, GetInstanceID());
        return;
    }
    GetGfxDevice().UploadSparseTextureTile(m_TexID, static_cast<uint32_t>(tileX), static_cast<uint32_t>(tileY),
                                           static_cast<uint32_t>(mip), bytes,
                                           bytes != nullptr ? static_cast<uint32_t>(required) : 0,
                                           static_cast<uint32_t>(required / h));
}

void SparseTexture::UpdateTile(int tileX, int tileY, int mip, const uint8_t* rgba32, int count)
{
    if (!ValidateTile(tileX, tileY, mip))
        return;
    if (TextureSizes::IsCompressed(m_Format))
    {
        ErrorStringObject("Can't upload color data into a compressed sparse texture", GetInstanceID());
        return;
    }
    if (rgba32 == nullptr)
    {
        UpdateTileRaw(tileX, tileY, mip, nullptr, 0);
        return;
    }
    const int w = std::min(std::max(m_Width >> mip, 1), m_TileWidth);
    const int h = std::min(std::max(m_Height >> mip, 1), m_TileHeight);
    if (count < w * h)
    {
        ErrorStringObject(kNotEnoughTileData, GetInstanceID());
        return;
    }
    if (m_Format == kTexFormatRGBA32)
    {
        UpdateTileRaw(tileX, tileY, mip, rgba32, count * 4);
        return;
    }
    // Colour conversion into other formats belongs to the image operations, which this build lacks.
    ErrorStringObject("Sparse texture tiles of this format take raw bytes (UpdateTileRaw)", GetInstanceID());
}

// The base part, then the sizes, format, colour space and sampler settings. Reading does not create the
// device texture.
template <class TransferFunction> void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)
