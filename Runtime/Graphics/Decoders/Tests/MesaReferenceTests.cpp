// Our ETC2 and EAC decoders against Mesa's decoding of the same random blocks: a desktop GL context on
// the surfaceless EGL display uploads them with glCompressedTexImage2D and reads them back with
// glGetTexImage; without a usable display the test is skipped. ETC2 must match exactly; EAC within 2 (ours
// decodes 8-bit values, Mesa the 11-bit formula).
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/Decoders/Tests/MesaDesktopContext.h"

namespace
{
using GenTexturesFn = void (*)(int, unsigned*);
using BindTextureFn = void (*)(unsigned, unsigned);
using CompressedTexImage2DFn = void (*)(unsigned, int, unsigned, int, int, int, int, const void*);
using GetTexImageFn = void (*)(unsigned, int, unsigned, unsigned, void*);
using PixelStoreiFn = void (*)(unsigned, int);
using DeleteTexturesFn = void (*)(int, const unsigned*);
using GetErrorFn = unsigned (*)();

class MesaDecoder : public MesaDesktopContext
{
  public:
    std::vector<uint8_t> Decode(unsigned glFormat, const std::vector<uint8_t>& blocks, int width, int height)
    {
        unsigned texture = 0;
        Proc<GenTexturesFn>("glGenTextures")(1, &texture);
        Proc<BindTextureFn>("glBindTexture")(0x0DE1, texture);
        Proc<CompressedTexImage2DFn>("glCompressedTexImage2D")(0x0DE1, 0, glFormat, width, height, 0,
                                                               int(blocks.size()), blocks.data());
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        Proc<PixelStoreiFn>("glPixelStorei")(0x0D05, 1);
        Proc<GetTexImageFn>("glGetTexImage")(0x0DE1, 0, 0x1908, 0x1401, pixels.data());
        Proc<DeleteTexturesFn>("glDeleteTextures")(1, &texture);
        EXPECT_EQ(0u, Proc<GetErrorFn>("glGetError")());
        return pixels;
    }
};

TEST(MesaReference, ETC2AndEACDecodeLikeMesa)
{
    MesaDecoder mesa;
    if (!mesa.Ready())
        GTEST_SKIP() << "no surfaceless EGL display with desktop GL";
    const struct
    {
        TextureFormat format;
        unsigned glFormat;
        int blockBytes;
        int tolerance;
    } cases[] = {
        {kTexFormatETC_RGB, 0x9274, 8, 0}, // valid ETC1 blocks, which Mesa decodes as the ETC2 subset they
                                           // are
        {kTexFormatETC2_RGB, 0x9274, 8, 0},
        {kTexFormatETC2_RGBA_Punchthrough, 0x9276, 8, 0},
        {kTexFormatETC2_RGBA, 0x9278, 16, 0},
        {kTexFormatEAC_R, 0x9270, 8, 2},
        {kTexFormatEAC_RG, 0x9272, 16, 2},
    };
    std::mt19937 rng(99);
    for (const auto& c : cases)
    {
        // 32x32 of random blocks (every mode appears), plus a level cut at the edges.
        for (const int size : {32, 10})
        {
            const int blocksAcross = (size + 3) / 4;
            std::vector<uint8_t> blocks(size_t(blocksAcross) * blocksAcross * c.blockBytes);
            for (uint8_t& b : blocks)
                b = static_cast<uint8_t>(rng());
            if (c.format == kTexFormatETC_RGB)
                for (size_t i = 3; i < blocks.size(); i += 8)
                    blocks[i] &= ~2u; // individual mode: a valid ETC1 block under every reading
            const std::vector<uint8_t> reference = mesa.Decode(c.glFormat, blocks, size, size);
            std::vector<uint8_t> ours(reference.size());
            ASSERT_TRUE(DecompressTextureImage(c.format, kTexFormatRGBA32, size, size, blocks.data(), size,
                                               size, ours.data()));
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
            EXPECT_LE(worst, c.tolerance) << "format " << c.format << " size " << size;
        }
    }
}
} // namespace
