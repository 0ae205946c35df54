#include "Runtime/Graphics/Texture/TextureUpload.h"

#include <cstdio>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void SkipOneLevel(int format, uint64_t& offset, int& width, int& height)
{
    offset += static_cast<uint64_t>(TextureSizes::LevelSize(width, height, format));
    width = width > 1 ? width >> 1 : 1;
    height = height > 1 ? height >> 1 : 1;
}

void UploadSubstitute(const UploadDescription& d)
{
    d.device->UploadTexture2D(d.textureID, 2, kTextureSubstituteTexel, sizeof(kTextureSubstituteTexel), 1, 1,
                              GetGfxFormatForTextureFormat(static_cast<TextureFormat>(kTextureSubstituteFormat), 0),
                              1, static_cast<uint32_t>(d.uploadFlags), static_cast<uint32_t>(d.usageMode));
}
} // namespace

bool SkipMipLevels(int requested, int format, int mipCount, uint64_t& offset, int& width, int& height,
                   int& skipped, int reduce)
{
    int s = requested < 0 ? 0 : requested;
    while (s > 0)
    {
        if ((width >> s) >= 8 && (height >> s) >= 8)
        {
            s -= reduce;
            break;
        }
        --s;
    }
    if (s < 0)
        s = 0;
    skipped = mipCount - 1 < s ? mipCount - 1 : s;
    if (skipped < 0)
        skipped = 0;
    for (int i = 0; i < skipped; ++i)
        SkipOneLevel(format, offset, width, height);
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
    {
        SkipOneLevel(format, offset, width, height);
        ++skipped;
    }
    return width <= maxSize && height <= maxSize;
}

bool UploadTexture2DFromDescription(const UploadDescription& description)
{
    const UploadDescription& d = description;
    if (d.device == nullptr)
        return false;
    if (TextureSizes::IsCrunched(d.format))
    {
        if (d.data == nullptr)
            return false;
        // Crunched data is decoded by the crunch kit, which this build does not have yet: the texture gets
        // the substitute texel instead of bytes the device would misread.
        char message[160];
        snprintf(message, sizeof(message), kTextureCrunchDecompressFailed, d.width, d.height, d.format,
                 d.mipCount);
        ErrorString(message);
        UploadSubstitute(d);
        return false;
    }
    const int mipCount = d.mipCount < 1 ? 1 : d.mipCount;
    // The data must hold every level it describes before any of it reaches the device.
    const int64_t needed = TextureSizes::LevelsSize(d.width, d.height, d.format, mipCount);
    if (!TextureSizes::IsValidFormat(d.format) || d.width <= 0 || d.height <= 0 || d.data == nullptr ||
        needed <= 0 || static_cast<uint64_t>(needed) > d.size)
    {
        char message[200];
        snprintf(message, sizeof(message),
                 "Texture upload of %dx%d format %d with %d mips needs %lld bytes but has %llu; a 1x1 "
                 "substitute is uploaded",
                 d.width, d.height, d.format, mipCount, static_cast<long long>(needed),
                 static_cast<unsigned long long>(d.data != nullptr ? d.size : 0));
        WarningString(message);
        UploadSubstitute(d);
        return false;
    }
    int limit = d.mipLimit < mipCount - 1 ? d.mipLimit : mipCount - 1;
    uint64_t offset = 0;
    int width = d.width, height = d.height, skipped = 0;
    if (!SkipMipLevels(limit, d.format, mipCount, offset, width, height, skipped, d.reduceSkip ? 1 : 0))
    {
        UploadSubstitute(d);
        return true;
    }
    const GraphicsFormat format = GetGfxFormatForTextureFormat(static_cast<TextureFormat>(d.format), d.colorSpace);
    const uint64_t remaining = static_cast<uint64_t>(needed) - offset;
    d.device->UploadTexture2D(d.textureID, 2, d.data + offset, static_cast<uint32_t>(remaining),
                              static_cast<uint32_t>(width), static_cast<uint32_t>(height), format,
                              static_cast<uint32_t>(mipCount - skipped), static_cast<uint32_t>(d.uploadFlags),
                              static_cast<uint32_t>(d.usageMode));
    return true;
}
