#include "Runtime/Graphics/Texture/TextureCopy.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/CubemapArray.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture2DArray.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void Error(int instanceID, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Error(int instanceID, const char* format, ...)
{
    char message[320];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ErrorStringObject(message, instanceID);
}

// The CPU bytes of one element and its format; null (format -1) without a readable copy.
struct ElementData
{
    uint8_t* data = nullptr;
    uint64_t size = 0;
    int format = -1;
    int width = 0, height = 0;
};

ElementData GetTextureElementData(Texture* texture, int element)
{
    ElementData out;
    if (Texture2D* plane = dynamic_cast<Texture2D*>(texture))
    {
        plane->UnshareTextureData();
        TextureData* data = plane->GetTextureData();
        if (data == nullptr || !data->HasData() ||
            (static_cast<uint64_t>(element) + 1) * data->GetImageSize() > data->GetDataSize())
            return out;
        out = {data->GetData() + element * data->GetImageSize(), data->GetImageSize(), data->GetFormat(),
               data->GetWidth(), data->GetHeight()};
    }
    else if (Texture2DArray* array = dynamic_cast<Texture2DArray*>(texture))
    {
        if (array->GetPixelData() == nullptr)
            return out;
        out = {array->GetPixelData() + element * array->GetSliceSize(), array->GetSliceSize(), array->GetFormat(),
               array->GetDataWidth(), array->GetDataHeight()};
    }
    else if (Texture3D* volume = dynamic_cast<Texture3D*>(texture))
    {
        if (volume->GetPixelData() == nullptr)
            return out;
        out = {volume->GetPixelData(), volume->GetDataSize(), volume->GetFormat(), volume->GetDataWidth(),
               volume->GetDataHeight()};
    }
    return out;
}

bool ValidateTextures(Texture* src, Texture* dst)
{
    if (src == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (dst == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

bool ValidateSlice(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!ValidateTextures(src, dst))
        return false;
    if (srcMip < 0 || srcMip >= src->CountMipmaps())
    {
        Error(src->GetInstanceID(), "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
              srcMip, src->CountMipmaps());
        return false;
    }
    if (dstMip < 0 || dstMip >= dst->CountMipmaps())
    {
        Error(dst->GetInstanceID(),
              "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", dstMip,
              dst->CountMipmaps());
        return false;
    }
    if (srcElement < 0 || srcElement >= GetTextureElementCount(*src))
    {
        Error(src->GetInstanceID(),
              "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
              srcElement, GetTextureElementCount(*src));
        return false;
    }
    if (dstElement < 0 || dstElement >= GetTextureElementCount(*dst))
    {
        Error(dst->GetInstanceID(),
              "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
              dstElement, GetTextureElementCount(*dst));
        return false;
    }
    if (srcMip == dstMip && srcElement == dstElement && src->GetTextureID() == dst->GetTextureID())
    {
        Error(src->GetInstanceID(),
              "Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, "
              "dstElement %i, dstMip %i).",
              srcElement, srcMip, dstElement, dstMip);
        return false;
    }
    return true;
}

bool IsPlane(Texture* texture)
{
    return dynamic_cast<Texture2D*>(texture) != nullptr;
}
} // namespace

int GetTextureElementCount(const Texture& texture)
{
    if (const CubemapArray* cubes = dynamic_cast<const CubemapArray*>(&texture))
        return cubes->GetImageCount();
    return texture.GetDataDepth();
}

bool CopyTextureFull(Texture* src, Texture* dst)
{
    if (!ValidateTextures(src, dst))
        return false;
    const int id = src->GetInstanceID();
    if (src->GetDimension() != dst->GetDimension())
    {
        Error(id, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", src->GetDimension(),
              dst->GetDimension());
        return false;
    }
    if (src->GetGLWidth() != dst->GetGLWidth() || src->GetGLHeight() != dst->GetGLHeight() ||
        GetTextureElementCount(*src) != GetTextureElementCount(*dst))
    {
        Error(id, "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
              src->GetGLWidth(), src->GetGLHeight(), GetTextureElementCount(*src), dst->GetGLWidth(), dst->GetGLHeight(),
              GetTextureElementCount(*dst));
        return false;
    }
    if (src->CountMipmaps() != dst->CountMipmaps())
    {
        Error(id, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->CountMipmaps(),
              dst->CountMipmaps());
        return false;
    }
    if (src->GetTextureID() == dst->GetTextureID())
    {
        Error(id, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
        return false;
    }
    const bool sameKind = (IsPlane(src) && IsPlane(dst)) ||
                          (dynamic_cast<Texture2DArray*>(src) != nullptr && dynamic_cast<Texture2DArray*>(dst) != nullptr) ||
                          (dynamic_cast<Texture3D*>(src) != nullptr && dynamic_cast<Texture3D*>(dst) != nullptr);
    if (sameKind)
    {
        uint64_t srcSize = 0, dstSize = 0;
        uint8_t *srcData = nullptr, *dstData = nullptr;
        if (IsPlane(src))
        {
            static_cast<Texture2D*>(src)->UnshareTextureData();
            static_cast<Texture2D*>(dst)->UnshareTextureData();
            TextureData* a = static_cast<Texture2D*>(src)->GetTextureData();
            TextureData* b = static_cast<Texture2D*>(dst)->GetTextureData();
            if (a != nullptr && a->HasData() && b != nullptr && b->HasData())
                srcData = a->GetData(), srcSize = a->GetDataSize(), dstData = b->GetData(), dstSize = b->GetDataSize();
        }
        else
        {
            VolumeTextureBase* a = static_cast<VolumeTextureBase*>(src);
            VolumeTextureBase* b = static_cast<VolumeTextureBase*>(dst);
            if (a->GetPixelData() != nullptr && b->GetPixelData() != nullptr)
                srcData = a->GetPixelData(), srcSize = a->GetDataSize(), dstData = b->GetPixelData(),
                dstSize = b->GetDataSize();
        }
        if (srcData != nullptr && dstData != nullptr)
        {
            if (srcSize != dstSize)
            {
                Error(id,
                      "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are "
                      "incompatible? (srcsize=%i dstsize=%i)",
                      static_cast<int>(srcSize), static_cast<int>(dstSize));
                return false;
            }
            memcpy(dstData, srcData, srcSize);
        }
    }
    GetGfxDevice().CopyTexture(src->GetTextureID(), dst->GetTextureID());
    return true;
}

bool CopyTextureSlice(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!ValidateSlice(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    const int sw = std::max(src->GetGLWidth() >> srcMip, 1), sh = std::max(src->GetGLHeight() >> srcMip, 1);
    const int dw = std::max(dst->GetGLWidth() >> dstMip, 1), dh = std::max(dst->GetGLHeight() >> dstMip, 1);
    if (sw != dw || sh != dh)
    {
        Error(src->GetInstanceID(), "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh,
              dw, dh);
        return false;
    }
    const ElementData a = GetTextureElementData(src, srcElement);
    const ElementData b = GetTextureElementData(dst, dstElement);
    if (a.data != nullptr && b.data != nullptr)
    {
        const int64_t aOffset = TextureSizes::LevelsSize(a.width, a.height, a.format, srcMip);
        const int64_t aSize = TextureSizes::LevelSizeAt(a.width, a.height, a.format, srcMip);
        const int64_t bOffset = TextureSizes::LevelsSize(b.width, b.height, b.format, dstMip);
        const int64_t bSize = TextureSizes::LevelSizeAt(b.width, b.height, b.format, dstMip);
        if (aSize != bSize)
        {
            Error(src->GetInstanceID(),
                  "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? "
                  "(srcsize=%i dstsize=%i)",
                  static_cast<int>(aSize), static_cast<int>(bSize));
            return false;
        }
        // Both ranges lie inside their elements (the element sizes come from the same level rules).
        if (static_cast<uint64_t>(aOffset + aSize) <= a.size && static_cast<uint64_t>(bOffset + bSize) <= b.size)
            memcpy(b.data + bOffset, a.data + aOffset, static_cast<size_t>(aSize));
    }
    GetGfxDevice().CopyTextureElement(src->GetTextureID(), srcElement, srcMip, dst->GetTextureID(), dstElement, dstMip,
                                      static_cast<uint32_t>(src->CountMipmaps()),
                                      static_cast<uint32_t>(dst->CountMipmaps()));
    return true;
}

bool CopyTextureSliceAllMips(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    if (!ValidateSlice(src, srcElement, 0, dst, dstElement, 0))
        return false;
    if (src->CountMipmaps() != dst->CountMipmaps())
    {
        Error(src->GetInstanceID(), "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
              src->CountMipmaps(), dst->CountMipmaps());
        return false;
    }
    for (int mip = 0; mip < src->CountMipmaps(); ++mip)
        if (!CopyTextureSlice(src, srcElement, mip, dst, dstElement, mip))
            return false;
    return true;
}

namespace
{
bool ValidateConversion(Texture* src, int srcElement, Texture* dst, int dstElement, bool full)
{
    if ((GetGraphicsCaps().copyTextureSupport & 0x10) == 0)
    {
        ErrorString("Graphics.ConvertTexture is not supported on the target device.");
        return false;
    }
    if (dynamic_cast<RenderTexture*>(dst) != nullptr)
    {
        ErrorStringObject("Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit "
                          "instead.",
                          dst->GetInstanceID());
        return false;
    }
    if (!ValidateTextures(src, dst))
        return false;
    if (full && src->GetDimension() != dst->GetDimension())
    {
        Error(src->GetInstanceID(), "Graphics.ConvertTexture called with mismatched texture types (src=%i dst=%i)",
              src->GetDimension(), dst->GetDimension());
        return false;
    }
    if (!ValidateSlice(src, srcElement, 0, dst, dstElement, 0))
        return false;
    // Only 2D and cube-map sources are rendered; an array or volume source would leave the temporary
    // texture undefined and copy that as the result.
    if (!IsPlane(src))
    {
        Error(src->GetInstanceID(),
              "Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=%i)",
              src->GetDimension(), dst->GetDimension());
        return false;
    }
    // Rendering the conversion needs the blit materials of the shader layer, which this build lacks.
    ErrorStringObject("Graphics.ConvertTexture cannot render on this build (no blit material)", src->GetInstanceID());
    return false;
}
} // namespace

bool ConvertTextureFull(Texture* src, Texture* dst)
{
    return ValidateConversion(src, 0, dst, 0, true);
}

bool ConvertTextureSlice(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    return ValidateConversion(src, srcElement, dst, dstElement, false);
}
