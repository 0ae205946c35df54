#include "Runtime/Graphics/Texture/TextureUpload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Texture/TextureDecrunch.h"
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
// A format the device cannot sample is decoded level by level into RGBA32 and uploaded so. A level the
// decoders refuse gives the warning and the substitute texel, never undecoded or unwritten bytes.
bool UploadDecompressed(const UploadDescription& d, const uint8_t* data, uint64_t size, int width, int height,
                        int levels)
{
    const TextureFormat format = static_cast<TextureFormat>(d.format);
    WarnTextureFormatDecompressed(format);
    uint64_t total = 0;
    for (int level = 0; level < levels; ++level)
        total += static_cast<uint64_t>(std::max(width >> level, 1)) * std::max(height >> level, 1) * 4;
    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    decoded.resize_initialized(static_cast<size_t>(total), 0);
    dynamic_array<uint8_t> padded(kMemTempAlloc);
    uint64_t in = 0, out = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        const uint64_t stored = static_cast<uint64_t>(TextureSizes::LevelSize(w, h, d.format));
        const int64_t read = GetDecompressSourceSize(format, w, h);
        const uint8_t* source = data + in;
        if (read > 0 && static_cast<uint64_t>(read) > stored)
        {
            // The decoders read whole blocks; a level stored smaller is decoded from a zero-padded copy.
            padded.resize_initialized(static_cast<size_t>(read), 0);
            memcpy(padded.data(), source, static_cast<size_t>(std::min<uint64_t>(stored, size - in)));
            source = padded.data();
        }
        if (in + stored > size || read <= 0 ||
            !DecompressTextureImageChecked(format, kTexFormatRGBA32, w, h, source,
                                           static_cast<size_t>(std::max<int64_t>(read, stored)), w, h,
                                           decoded.data() + out))
        {
            char message[160];
            snprintf(message, sizeof(message),
                     "Texture format %d could not be decoded for this device; a 1x1 substitute is uploaded",
                     d.format);
            WarningString(message);
            UploadSubstitute(d);
            return false;
        }
        in += stored;
        out += static_cast<uint64_t>(w) * h * 4;
    }
    d.device->UploadTexture2D(d.textureID, 2, decoded.data(), static_cast<uint32_t>(total), static_cast<uint32_t>(width),
                              static_cast<uint32_t>(height),
                              GetGfxFormatForTextureFormat(kTexFormatRGBA32, d.colorSpace), static_cast<uint32_t>(levels),
                              static_cast<uint32_t>(d.uploadFlags), static_cast<uint32_t>(d.usageMode));
    return true;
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
        dynamic_array<uint8_t> decoded(kMemTempAlloc);
        int format = d.format;
        if (!DecrunchTextureData(d.data, static_cast<size_t>(d.size), format, d.mipCount < 1 ? 1 : d.mipCount, d.width,
                                 d.height, 1, decoded))
        {
            char message[160];
            snprintf(message, sizeof(message), kTextureCrunchDecompressFailed, d.width, d.height, format, d.mipCount);
            ErrorString(message);
            return false;
        }
        // The decoded blocks go up as their own format; the data is copied by the device (flag bit 0 clear).
        UploadDescription plain = d;
        plain.data = decoded.data();
        plain.size = decoded.size();
        plain.format = format;
        plain.uploadFlags = d.uploadFlags & ~1;
        return UploadTexture2DFromDescription(plain);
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
    const uint64_t remaining = static_cast<uint64_t>(needed) - offset;
    if (IsCompressedFormatUnsupported(static_cast<TextureFormat>(d.format)))
        return UploadDecompressed(d, d.data + offset, remaining, width, height, mipCount - skipped);
    const GraphicsFormat format = GetGfxFormatForTextureFormat(static_cast<TextureFormat>(d.format), d.colorSpace);
    d.device->UploadTexture2D(d.textureID, 2, d.data + offset, static_cast<uint32_t>(remaining),
                              static_cast<uint32_t>(width), static_cast<uint32_t>(height), format,
                              static_cast<uint32_t>(mipCount - skipped), static_cast<uint32_t>(d.uploadFlags),
                              static_cast<uint32_t>(d.usageMode));
    return true;
}
