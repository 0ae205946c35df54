#include "Runtime/Graphics/Image/ImageReference.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/PixelLayout.h"

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (data != nullptr && width > 0 && height > 0 && IsValidImageFormat(format))
        m_Data = static_cast<uint8_t*>(data);
}

ImageReference ImageReference::SubRect(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int y0 = y < 0 ? 0 : std::min(y, m_Height);
    const int w = static_cast<int>(std::min<int64_t>(int64_t(x0) + width, m_Width) - x0);
    const int h = static_cast<int>(std::min<int64_t>(int64_t(y0) + height, m_Height) - y0);
    uint8_t* data = m_Data + static_cast<int64_t>(x0) * GetTextureFormatBytesPerPixel(m_Format) +
                    static_cast<int64_t>(y0) * m_RowBytes;
    return ImageReference(std::max(w, 0), std::max(h, 0), m_RowBytes, m_Format, data);
}

ImageReference ImageReference::FlippedView() const
{
    if (m_Data == nullptr)
        return *this;
    return ImageReference(m_Width, m_Height, -m_RowBytes, m_Format, GetRowPtr(m_Height - 1));
}

void ImageReference::FlipRows()
{
    FlipImageVertically(*this);
}

void ImageReference::Fill(const ColorRGBA32& color, uint32_t channelMask)
{
    ClearImage(*this, color, channelMask);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = static_cast<int>(GetRowBytesFromWidthAndFormat(width, format));
    Allocate();
}

Image::~Image()
{
    Free();
}

void Image::Allocate()
{
    m_Data = nullptr;
    if (m_Width <= 0 || m_Height <= 0 || !IsValidImageFormat(m_Format))
        return;
    const size_t pixels = static_cast<size_t>(m_RowBytes) * static_cast<size_t>(m_Height);
    m_Data = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(kMemNewDelete, pixels + kImageBufferSlack, 16));
    std::memset(m_Data + pixels, 0, kImageBufferSlack);
}

void Image::Free()
{
    if (m_Data != nullptr)
        VELMO_FREE(kMemNewDelete, m_Data);
    m_Data = nullptr;
}

bool Image::HasPixels() const
{
    return m_Data != nullptr && m_Width > 0 && m_Height > 0 && IsValidImageFormat(m_Format);
}

void Image::Reformat(int width, int height, TextureFormat format, bool exact)
{
    const int64_t oldFootprint = int64_t(m_Height) * m_RowBytes + GetTextureFormatBytesPerPixel(m_Format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = static_cast<int>(GetRowBytesFromWidthAndFormat(width, format));
    const int64_t newFootprint = int64_t(m_Height) * m_RowBytes + GetTextureFormatBytesPerPixel(m_Format);
    const bool keep =
        m_Data != nullptr && (exact ? oldFootprint == newFootprint : oldFootprint >= newFootprint);
    if (keep && width > 0 && height > 0 && IsValidImageFormat(format))
        return;
    Free();
    Allocate();
}

void Image::AssignFrom(const ImageReference& source, bool exact)
{
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    if (HasData() && source.HasData())
        BlitImageRemap(source, *this, kBlitNoScale);
}

void Image::ConvertLayout(int width, int height, TextureFormat format, int blitMode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    Image converted(width, height, format);
    BlitImage(converted, *this, blitMode);
    Free();
    // Take over the new buffer; the temporary ends empty.
    *static_cast<ImageReference*>(this) = converted;
    static_cast<ImageReference&>(converted) = ImageReference();
}

void ExtendImageEdges(const ImageReference& image, int validWidth, int validHeight)
{
    if (!image.HasData() || validWidth <= 0 || validHeight <= 0)
        return;
    const int bpp = GetTextureFormatBytesPerPixel(image.GetFormat());
    const int width = image.GetWidth(), height = image.GetHeight();
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    if (validWidth < width)
        for (int y = 0; y < validHeight; ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            const uint8_t* last = row + (validWidth - 1) * bpp;
            for (int x = validWidth; x < width; ++x)
                std::memcpy(row + x * bpp, last, bpp);
        }
    // The last valid row (already extended to the full width) repeats downwards.
    const uint8_t* lastRow = image.GetRowPtr(validHeight - 1);
    for (int y = validHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, static_cast<size_t>(width) * bpp);
}
