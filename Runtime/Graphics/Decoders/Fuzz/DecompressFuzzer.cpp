// Untrusted compressed levels through the dispatcher: byte 0 the source texture format, byte 1 picks the
// destination format (RGBA32, RGB565, RGBA4444), bytes 2 and 3 width and height (1 to 64), the rest the
// blocks. The destination is exactly the level's pixels; the source exactly the bytes given.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Decoders/TextureDecompression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const TextureFormat kDestinations[3] = {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatRGBA4444};
    const TextureFormat source = static_cast<TextureFormat>(data[0] % kTextureFormatCount);
    const TextureFormat destination = kDestinations[data[1] % 3];
    const int width = 1 + data[2] % 64, height = 1 + data[3] % 64;
    const int bpp = destination == kTexFormatRGBA32 ? 4 : 2;
    std::vector<uint8_t> blocks(data + 4, data + size);
    std::vector<uint8_t> pixels(size_t(width) * height * bpp);
    DecompressTextureImageChecked(source, destination, width, height, blocks.data(), blocks.size(), width,
                                  height, pixels.data());
    return 0;
}
