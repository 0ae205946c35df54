#include "Runtime/Graphics/Texture/TextureDecrunch.h"

#include <algorithm>
#include <vector>
#include "Platform/Kits/Crunch/CrunchKit.h"
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int DecodedFormat(uint32_t crunchFormat, int given)
{
    switch (crunchFormat)
    {
    case 0:
        return kTexFormatDXT1;
    case 1:
        return kTexFormatDXT3;
    case 2:
        return kTexFormatDXT5;
    case 10:
        return kTexFormatETC_RGB;
    case 12:
        return kTexFormatETC2_RGBA;
    default:
        return given;
    }
}
} // namespace

bool DecrunchTextureData(const uint8_t* data, size_t size, int& format, int mipCount, int width, int height,
                         int imageCount, dynamic_array<uint8_t>& out)
{
    crunch::TextureInfo info = {};
    crunch::UnpackContext* context = data != nullptr ? crunch::UnpackBegin(data, size) : nullptr;
    if (context == nullptr || !crunch::GetTextureInfo(data, size, info))
    {
        if (context != nullptr)
            crunch::UnpackEnd(context);
        ErrorString("Failed getting crunch texture info.");
        return false;
    }
    if (info.userData0 != 1)
    {
        crunch::UnpackEnd(context);
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. "
                    "This can happen when loading AssetBundles containing Crunch-compressed textures built with "
                    "Velmo version prior to 2017.3");
        return false;
    }
    const int decoded = DecodedFormat(info.format, format);
    const int64_t imageSize = TextureSizes::LevelsSize(width, height, decoded, mipCount);
    const uint32_t blockBytes = crunch::GetBytesPerBlock(info.format);
    if (imageSize <= 0 || imageCount < 1 || blockBytes == 0)
    {
        crunch::UnpackEnd(context);
        ErrorString("Failed getting crunch texture info.");
        return false;
    }
    out.resize_initialized(static_cast<size_t>(imageSize * imageCount), 0);
    int w = width, h = height;
    for (int level = 0; level < mipCount; ++level)
    {
        const int64_t offset = TextureSizes::LevelsSize(width, height, decoded, level);
        const int64_t levelSize = TextureSizes::LevelSize(w, h, decoded);
        std::vector<void*> faces(static_cast<size_t>(imageCount));
        for (int j = 0; j < imageCount; ++j)
            faces[j] = out.data() + j * imageSize + offset;
        const uint32_t rowPitch = static_cast<uint32_t>((w + 3) / 4) * blockBytes;
        if (!crunch::UnpackLevel(context, faces.data(), static_cast<uint32_t>(imageCount), static_cast<size_t>(levelSize),
                                 rowPitch, static_cast<uint32_t>(level)))
        {
            crunch::UnpackEnd(context);
            out.clear();
            ErrorString("Failed unpacking crunch mip level.");
            return false;
        }
        w = std::max(w >> 1, 1);
        h = std::max(h >> 1, 1);
    }
    if (!crunch::UnpackEnd(context))
    {
        out.clear();
        ErrorString("Failed crunch end.");
        return false;
    }
    format = decoded;
    return true;
}
