#include "Runtime/Graphics/Decoders/Decrunch.h"
#include <algorithm>
#include <vector>
#include "Platform/Kits/Crunch/CrunchKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Logging/LogAssert.h"

uint8_t* DecrunchTextureData(const uint8_t* data, size_t& size, TextureFormat& format, int mipCount,
                             int width, int height, int imageCount, MemLabelId label)
{
    crunch::TextureInfo info;
    crunch::UnpackContext* context = nullptr;
    if (data == nullptr || !crunch::GetTextureInfo(data, size, info) ||
        (context = crunch::UnpackBegin(data, size)) == nullptr)
    {
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    if (info.userData0 != 1)
    {
        crunch::UnpackEnd(context);
        ErrorString(
            "The texture could not be loaded because it has been encoded with an older version of Crunch. "
            "This can happen when loading AssetBundles containing Crunch-compressed textures built with "
            "Velmo version prior to 2017.3");
        return nullptr;
    }
    // The container must describe what the texture says it holds.
    if (int(info.width) != width || int(info.height) != height || int(info.levels) < mipCount ||
        mipCount < 1 || int(info.faces) != imageCount)
    {
        crunch::UnpackEnd(context);
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    switch (info.format)
    {
    case 0:
        format = kTexFormatDXT1;
        break;
    case 1:
        format = kTexFormatDXT3;
        break;
    case 2:
        format = kTexFormatDXT5;
        break;
    case 10:
        format = kTexFormatETC_RGB;
        break;
    case 12:
        format = kTexFormatETC2_RGBA;
        break;
    default:
        break;
    }
    const int64_t imageBytes = GetTextureLevelsSize(width, height, format, mipCount);
    const uint32_t blockBytes = crunch::GetBytesPerBlock(info.format);
    if (imageBytes <= 0 || GetTextureLevelSize(4, 4, format) != blockBytes)
    {
        crunch::UnpackEnd(context);
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    const size_t total = size_t(imageBytes) * imageCount;
    uint8_t* out = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(label, total, 16));
    int64_t levelOffset = 0;
    int w = width, h = height;
    std::vector<void*> faces(imageCount);
    for (int level = 0; level < mipCount; ++level)
    {
        const int64_t levelBytes = GetTextureLevelSize(w, h, format);
        for (int i = 0; i < imageCount; ++i)
            faces[i] = out + i * imageBytes + levelOffset;
        const uint32_t pitch = uint32_t((w + 3) / 4) * blockBytes;
        if (!crunch::UnpackLevel(context, faces.data(), uint32_t(imageCount), size_t(levelBytes), pitch,
                                 uint32_t(level)))
        {
            VELMO_FREE(label, out);
            crunch::UnpackEnd(context);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        levelOffset += levelBytes;
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    if (!crunch::UnpackEnd(context))
    {
        VELMO_FREE(label, out);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    size = total;
    return out;
}
