// Conversion between graphics formats with exact buffers, as the OpenGL ES upload path sizes them: byte
// 0 the source and byte 1 the destination graphics format, bytes 2 and 3 width and height (1 to 32), byte
// 4 the slice count (1 to 3); the source is exactly slices x its level size (inputs with fewer bytes are
// skipped), the destination exactly slices x the destination's level size.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Decoders/TextureDecompression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const GraphicsFormat source = static_cast<GraphicsFormat>(1 + data[0] % (kGraphicsFormatCount - 1));
    const GraphicsFormat destination = static_cast<GraphicsFormat>(1 + data[1] % (kGraphicsFormatCount - 1));
    const int width = 1 + data[2] % 32, height = 1 + data[3] % 32, slices = 1 + data[4] % 3;
    // Render-target placeholders and video have no pixels of their own.
    if (source >= kFormatYUV || destination >= kFormatYUV || IsGfxFormatCompressed(destination) ||
        IsGfxFormatDepth(destination) || IsGfxFormatStencil(destination))
        return 0;
    const int64_t sourceLevel = GetGfxFormatLevelSize(width, height, source);
    const int64_t destinationLevel = GetGfxFormatLevelSize(width, height, destination);
    if (sourceLevel <= 0 || destinationLevel <= 0 || size_t(sourceLevel * slices) > size - 5)
        return 0;
    std::vector<uint8_t> in(data + 5, data + 5 + sourceLevel * slices);
    std::vector<uint8_t> out(size_t(destinationLevel * slices));
    ConvertGfxFormatImageTight(source, in.data(), destination, out.data(), width, height, slices);
    return 0;
}
