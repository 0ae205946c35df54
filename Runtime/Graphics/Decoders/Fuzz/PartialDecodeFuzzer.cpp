// Rectangle reads of untrusted compressed and uncompressed levels: byte 0 the texture format, bytes 1 and
// 2 the level's width and height (1 to 64), bytes 3 to 6 the rectangle (x, y, width, height, each taken
// as a signed byte so out-of-range rectangles are tried too), the rest the level's bytes (exact length).
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Image/PixelAccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    const TextureFormat format = static_cast<TextureFormat>(data[0] % kTextureFormatCount);
    const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    const int x = int8_t(data[3]), y = int8_t(data[4]), w = int8_t(data[5]), h = int8_t(data[6]);
    std::vector<uint8_t> level(data + 7, data + size);
    if (w > 0 && h > 0)
    {
        std::vector<ColorRGBA32> out(size_t(w) * h);
        ReadPixelRect32(level.data(), width, height, format, x, y, w, h, out.data(), level.size());
    }
    GetImagePixel(level.data(), width, height, format, data[3] & 1, data[4] & 1, x, y, level.size());
    return 0;
}
