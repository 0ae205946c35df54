#pragma once
// Pixel views and owning images. An ImageReference names pixels it does not own: format, size, a signed
// row stride (negative for views that walk upwards) and the first byte of row 0. It keeps its data pointer
// only for a valid image format and positive sizes; without data every operation on it does nothing. An
// Image owns its buffer (rows plus 16 zeroed bytes of slack, label NewDelete).
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Math/ColorRGBA32.h"

class ImageReference
{
  public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<int64_t>(y) * m_RowBytes; }
    bool HasData() const { return m_Data != nullptr; }

    // The rectangle clipped to the view; a negative x or y moves it to 0 without shortening it.
    ImageReference SubRect(int x, int y, int width, int height) const;
    // The same pixels read bottom row first (data at the last row, stride negated).
    ImageReference FlippedView() const;
    // Swaps row k with row height-1-k.
    void FlipRows();
    // Sets the masked channels (bit 0 colour, bit 1 alpha) of every pixel; integer formats only.
    void Fill(const ColorRGBA32& color, uint32_t channelMask);

  protected:
    TextureFormat m_Format = kTexFormatNone;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

class Image : public ImageReference
{
  public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Adopts a new layout. The buffer stays when it is large enough (exact: exactly as large), else it is
    // replaced by an uninitialised one; pixels are not converted.
    void Reformat(int width, int height, TextureFormat format, bool exact);
    // Reformat to the source's layout, then a same-size copy of its pixels.
    void AssignFrom(const ImageReference& source, bool exact);
    // Converts and/or scales the pixels into a new buffer of the given layout (blit modes 0 to 3).
    void ConvertLayout(int width, int height, TextureFormat format, int blitMode);
    bool HasPixels() const;

  private:
    void Allocate();
    void Free();
};

// Fills the part of the view outside the valid rectangle with copies of its last valid column and row.
void ExtendImageEdges(const ImageReference& image, int validWidth, int validHeight);
