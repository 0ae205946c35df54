#include "Runtime/Graphics/Texture/TextureScreenRead.h"

#include <algorithm>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/PngEncoder.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"

// Read-back pixels are RGBA bytes, handed to the texture as its 32-bit colours without a copy.
static_assert(sizeof(ColorRGBA32) == 4 && alignof(ColorRGBA32) == 1);

namespace
{
bool Fail(Texture2D& texture, const std::string& message)
{
    ErrorStringObject(message.c_str(), texture.GetInstanceID());
    return false;
}

std::string RectText(int x, int y, int width, int height)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + ")";
}
} // namespace

bool ReadScreenPixels(Texture2D& texture, int x, int y, int width, int height, int destinationX,
                      int destinationY, bool recalculateMipMaps)
{
    if (!texture.CheckPixelAccess())
        return false;
    TextureData& data = *texture.GetTextureData();
    const TextureFormat format = static_cast<TextureFormat>(data.GetFormat());
    GfxDevice& device = GetGfxDevice();
    if (TextureSizes::IsCompressed(format) || !IsReadableTextureFormat(format, device.GetRenderer()))
        return Fail(texture, "ReadPixels: texture format " + std::to_string(format) +
                                 " cannot hold pixels read from the screen");
    const int textureWidth = data.GetWidth(), textureHeight = data.GetHeight();
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || destinationX < 0 || destinationY < 0 ||
        destinationX >= textureWidth || destinationY >= textureHeight)
        return Fail(texture, "ReadPixels: cannot read " + RectText(x, y, width, height) + " into (" +
                                 std::to_string(destinationX) + ", " + std::to_string(destinationY) +
                                 ") of a " + std::to_string(textureWidth) + "x" +
                                 std::to_string(textureHeight) + " texture");
    const int readWidth = std::min(width, textureWidth - destinationX);
    const int readHeight = std::min(height, textureHeight - destinationY);
    if (readWidth != width || readHeight != height)
        ErrorStringObject(("ReadPixels: " + RectText(x, y, width, height) + " reaches outside the " +
                           std::to_string(textureWidth) + "x" + std::to_string(textureHeight) +
                           " texture; reading " + RectText(x, y, readWidth, readHeight))
                              .c_str(),
                          texture.GetInstanceID());

    std::vector<ColorRGBA32> pixels(static_cast<size_t>(readWidth) * static_cast<size_t>(readHeight));
    GfxImage image;
    image.data = reinterpret_cast<uint8_t*>(pixels.data());
    image.width = readWidth;
    image.height = readHeight;
    image.rowBytes = readWidth * 4;
    if (!device.ReadbackImage(image, x, y, readWidth, readHeight, 0, 0))
        return Fail(texture, "ReadPixels: the render target could not be read");
    // Read-back rows and texture rows both run bottom-up.
    texture.SetPixels32Block(destinationX, destinationY, readWidth, readHeight, 0, pixels.data());
    if (recalculateMipMaps && data.GetMipCount() > 1)
        texture.RebuildMipMap();
    return true;
}

bool EncodeToPNG(Texture2D& texture, std::vector<uint8_t>& png)
{
    png.clear();
    if (!texture.CheckPixelAccess())
        return false;
    const TextureData& data = *texture.GetTextureData();
    const int width = data.GetWidth(), height = data.GetHeight();
    if (width > kMaxPngSide || height > kMaxPngSide)
        return Fail(texture, "EncodeToPNG: " + std::to_string(width) + "x" + std::to_string(height) +
                                 " is too large for a PNG image");
    std::vector<ColorRGBA32> colors(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!texture.GetPixels32(0, colors.data(), static_cast<int>(colors.size())))
        return Fail(texture, "EncodeToPNG: the texture's pixels could not be read");
    const bool alpha = TextureFormatHasAlpha(static_cast<TextureFormat>(data.GetFormat()));
    const int channels = alpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    // PNG rows run top-down, texture rows bottom-up.
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
    {
        const ColorRGBA32* source = colors.data() + static_cast<size_t>(height - 1 - row) * width;
        uint8_t* target = rows.data() + static_cast<size_t>(row) * rowBytes;
        for (int column = 0; column < width; ++column, target += channels)
        {
            target[0] = source[column].r;
            target[1] = source[column].g;
            target[2] = source[column].b;
            if (alpha)
                target[3] = source[column].a;
        }
    }
    std::string error;
    if (!EncodePng(rows.data(), width, height, static_cast<int>(rowBytes), channels, png, error))
        return Fail(texture, "EncodeToPNG: " + error);
    return true;
}
