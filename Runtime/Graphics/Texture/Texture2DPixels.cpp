// Texture2D pixel access: single pixels, blocks and whole levels of the CPU copy, Apply, Resize and raw
// byte loading. Writes make the shared store private first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureMessages.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr char kInvalidPixelCount[] = "SetPixels32 called with invalid number of pixels in the array";

// Each text is logged once per object.
void ErrorOnce(const std::string& message, int instanceID)
{
    static std::set<std::pair<int, std::string>> logged;
    if (logged.insert({instanceID, message}).second)
        ErrorStringObject(message.c_str(), instanceID);
}

std::string Format(const char* format, int a, int b = 0, int c = 0)
{
    char text[320];
    snprintf(text, sizeof(text), format, a, b, c);
    return text;
}
} // namespace

bool Texture2D::CheckPixelAccess()
{
    if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    char message[320];
    if (m_TexData != nullptr)
        snprintf(message, sizeof(message), "Texture '%s' is degenerate (dimensions %dx%d)", GetName(),
                 m_TexData->GetWidth(), m_TexData->GetHeight());
    else if (m_IsReadable)
        snprintf(message, sizeof(message), "Texture '%s' has no data", GetName());
    else
        snprintf(message, sizeof(message),
                 "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                 "texture readable in the Texture Import Settings.",
                 GetName());
    ErrorOnce(message, GetInstanceID());
    return false;
}

namespace
{
bool ValidImage(const TextureData* data, int image, const char* operation, int instanceID)
{
    if (image >= 0 && data != nullptr && image < data->GetImageCount())
        return true;
    char message[160];
    snprintf(message, sizeof(message), "%s called on an undefined image (valid values are 0 - %d", operation,
             data != nullptr ? data->GetImageCount() - 1 : -1);
    ErrorStringObject(message, instanceID);
    return false;
}

bool ValidMip(int mip, int mipCount, int instanceID)
{
    if (mip >= 0 && mip < mipCount)
        return true;
    ErrorStringObject("Invalid mip level", instanceID);
    return false;
}

int LevelSide(int size, int mip)
{
    return std::max(size >> mip, 1);
}
} // namespace

ColorRGBAf Texture2D::GetPixel(int image, int x, int y)
{
    if (!CheckPixelAccess() || !ValidImage(m_TexData, image, "GetPixel", GetInstanceID()))
        return kWhite;
    const TextureData& d = *m_TexData;
    if (TextureSizes::IsCompressed(d.GetFormat()))
        return kWhite;
    return GetImagePixel(d.GetData() + d.GetImageOffset(image, 0), d.GetWidth(), d.GetHeight(),
                         static_cast<TextureFormat>(d.GetFormat()), m_TextureSettings.m_WrapU != kTexWrapRepeat,
                         m_TextureSettings.m_WrapV != kTexWrapRepeat, x, y, d.GetImageSize());
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v)
{
    if (!CheckPixelAccess() || !ValidImage(m_TexData, image, "GetPixelBilinear", GetInstanceID()))
        return kWhite;
    const TextureData& d = *m_TexData;
    if (TextureSizes::IsCompressed(d.GetFormat()))
        return kWhite;
    return SampleImageBilinear(d.GetData() + d.GetImageOffset(image, 0), d.GetWidth(), d.GetHeight(),
                               static_cast<TextureFormat>(d.GetFormat()), m_TextureSettings.m_WrapU != kTexWrapRepeat,
                               m_TextureSettings.m_WrapV != kTexWrapRepeat, u, v, d.GetImageSize());
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess() || !ValidImage(m_TexData, image, "SetPixel", GetInstanceID()))
        return;
    if (TextureSizes::IsCompressed(m_TexData->GetFormat()))
    {
        ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats",
                          GetInstanceID());
        return;
    }
    UnshareTextureData();
    TextureData& d = *m_TexData;
    const ImageReference view(d.GetWidth(), d.GetHeight(),
                              static_cast<int>(GetRowBytesFromWidthAndFormat(d.GetWidth(), static_cast<TextureFormat>(d.GetFormat()))),
                              static_cast<TextureFormat>(d.GetFormat()), d.GetImageData(image, 0));
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapU != kTexWrapRepeat, m_TextureSettings.m_WrapV != kTexWrapRepeat,
                  color);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* output, int image)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess() || !ValidMip(mip, m_TexData->GetMipCount(), GetInstanceID()) ||
        !ValidImage(m_TexData, image, "GetPixels", GetInstanceID()))
        return false;
    const TextureData& d = *m_TexData;
    return ReadPixelRect(d.GetData() + d.GetImageOffset(image, mip), LevelSide(d.GetWidth(), mip),
                         LevelSide(d.GetHeight(), mip), static_cast<TextureFormat>(d.GetFormat()), x, y, width, height,
                         output, static_cast<size_t>(TextureSizes::LevelSizeAt(d.GetWidth(), d.GetHeight(), d.GetFormat(), mip)));
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip,
                          int image)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckPixelAccess() || !ValidMip(mip, m_TexData->GetMipCount(), GetInstanceID()) ||
        !ValidImage(m_TexData, image, "SetPixels", GetInstanceID()))
        return;
    UnshareTextureData();
    TextureData& d = *m_TexData;
    WritePixelRect(d.GetImageData(image, mip), LevelSide(d.GetWidth(), mip), LevelSide(d.GetHeight(), mip),
                   static_cast<TextureFormat>(d.GetFormat()), x, y, width, height, colorCount, colors);
}

bool Texture2D::GetPixels32(int mip, ColorRGBA32* output, int capacity)
{
    if (m_TexData == nullptr)
        return false;
    const TextureData& d = *m_TexData;
    if (d.GetWidth() == 0 || d.GetHeight() == 0)
    {
        ErrorStringObject(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", d.GetWidth(), d.GetHeight()).c_str(),
                          GetInstanceID());
        return false;
    }
    if (!d.HasData() || mip < 0 || mip >= d.GetMipCount())
        return false;
    const int format = d.GetFormat();
    const uint8_t* level = d.GetData() + d.GetImageOffset(0, mip);
    const int64_t levelSize = TextureSizes::LevelSizeAt(d.GetWidth(), d.GetHeight(), format, mip);
    if (!TextureSizes::IsCompressed(format))
    {
        const int w = LevelSide(d.GetWidth(), mip), h = LevelSide(d.GetHeight(), mip);
        if (capacity < w * h)
        {
            ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", capacity, w, h).c_str());
            return false;
        }
        return ReadPixelRect32(level, w, h, static_cast<TextureFormat>(format), 0, 0, w, h, output,
                               static_cast<size_t>(levelSize));
    }
    if (TextureSizes::IsCrunched(format))
    {
        ErrorStringObject(kTextureDecrunchFailed, GetInstanceID());
        return false;
    }
    const int block = TextureSizes::SizeAlignment(format) > 1 ? TextureSizes::SizeAlignment(format) : 4;
    const int w = std::max(d.GetWidth() >> mip, block), h = std::max(d.GetHeight() >> mip, block);
    if (capacity < w * h)
    {
        ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", capacity, w, h).c_str());
        return false;
    }
    // The decoders' false is the answer: the output is never left as unwritten memory reported as read.
    return DecompressTextureImageChecked(static_cast<TextureFormat>(format), kTexFormatRGBA32, w, h, level,
                                         static_cast<size_t>(levelSize), w, h, reinterpret_cast<uint8_t*>(output));
}

void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int count)
{
    if (m_TexData == nullptr || !m_TexData->HasData() || TextureSizes::IsCompressed(m_TexData->GetFormat()) || mip < 0 ||
        mip >= m_TexData->GetMipCount())
        return;
    const int w = LevelSide(m_TexData->GetWidth(), mip), h = LevelSide(m_TexData->GetHeight(), mip);
    if (count != w * h)
    {
        ErrorStringObject(kInvalidPixelCount, GetInstanceID());
        return;
    }
    SetPixels32Block(0, 0, w, h, mip, colors);
}

void Texture2D::SetPixels32Block(int x, int y, int width, int height, int mip, const ColorRGBA32* colors)
{
    if (width <= 0 || height <= 0 || m_TexData == nullptr || !m_TexData->HasData() ||
        TextureSizes::IsCompressed(m_TexData->GetFormat()) || mip < 0 || mip >= m_TexData->GetMipCount())
        return;
    const int w = LevelSide(m_TexData->GetWidth(), mip), h = LevelSide(m_TexData->GetHeight(), mip);
    if (x < 0 || y < 0 || x + width > w || y + height > h)
    {
        ErrorStringObject(kInvalidPixelCount, GetInstanceID());
        return;
    }
    UnshareTextureData();
    TextureData& d = *m_TexData;
    const TextureFormat format = static_cast<TextureFormat>(d.GetFormat());
    const int rowBytes = static_cast<int>(GetRowBytesFromWidthAndFormat(w, format));
    const int pixelBytes = static_cast<int>(GetRowBytesFromWidthAndFormat(1, format));
    const ImageReference destination(width, height, rowBytes, format,
                                     d.GetImageData(0, mip) + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * pixelBytes);
    const ImageReference source(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    BlitImage(destination, source, 0);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_ReadabilityRemoved = true;
    }
    if (TextureSizes::IsCompressed(GetTextureFormat()) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

bool Texture2D::Resize(int width, int height, int format, bool hasMips)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (TextureSizes::IsCompressed(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, hasMips ? kTexCreateMipmap : 0, 1, -1, 0, 2);
}

bool Texture2D::LoadRawTextureData(const uint8_t* bytes, size_t length)
{
    if (m_TexData == nullptr || bytes == nullptr)
        return false;
    // Crunched stores would take exactly the crunched bytes; without the crunch kit they are refused.
    if (TextureSizes::IsCrunched(m_TexData->GetFormat()) || length < m_TexData->GetImageSize())
        return false;
    UnshareTextureData();
    const size_t count = std::min<size_t>(length, m_TexData->GetDataSize());
    memcpy(m_TexData->GetData(), bytes, count);
    return true;
}
