// Crunched texture data through the crunch kit: every level of every image lands at its place in the
// decoded block, the crunch format names the decoded texture format, and foreign, old or mismatching
// containers fail with their messages.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Kits/Crunch/CrunchKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Decoders/Decrunch.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
std::vector<uint8_t> Container(uint32_t w, uint32_t h, uint32_t levels, uint32_t faces, uint32_t format,
                               uint32_t user, std::vector<std::vector<uint8_t>>& blocks)
{
    std::vector<const uint8_t*> pointers;
    for (uint32_t level = 0; level < levels; ++level)
        for (uint32_t f = 0; f < faces; ++f)
        {
            const uint32_t lw = std::max(w >> level, 1u), lh = std::max(h >> level, 1u);
            blocks.emplace_back(((lw + 3) / 4) * ((lh + 3) / 4) * crunch::GetBytesPerBlock(format));
            for (size_t i = 0; i < blocks.back().size(); ++i)
                blocks.back()[i] = uint8_t(i + level * 40 + f * 90);
        }
    for (const auto& b : blocks)
        pointers.push_back(b.data());
    const crunch::EncodeInput input{w, h, levels, faces, format, user, pointers.data()};
    std::vector<uint8_t> out(crunch::GetEncodeBound(input));
    out.resize(crunch::EncodeContainer(input, out.data(), out.size()));
    return out;
}

TEST(Decrunch, DecodesEveryLevelOfEveryImage)
{
    std::vector<std::vector<uint8_t>> blocks;
    const std::vector<uint8_t> container = Container(8, 8, 4, 2, crunch::kFormatETC2A, 1, blocks);
    size_t size = container.size();
    TextureFormat format = kTexFormatETC2_RGBACrunched;
    uint8_t* out = DecrunchTextureData(container.data(), size, format, 4, 8, 8, 2, kMemTempAlloc);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(kTexFormatETC2_RGBA, format);
    const int64_t image = GetTextureLevelsSize(8, 8, kTexFormatETC2_RGBA, 4);
    EXPECT_EQ(size_t(image) * 2, size);
    int64_t offset = 0;
    for (int level = 0; level < 4; ++level)
    {
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(0, std::memcmp(out + f * image + offset, blocks[level * 2 + f].data(),
                                     blocks[level * 2 + f].size()))
                << level << " " << f;
        offset += GetTextureLevelSizeAt(8, 8, kTexFormatETC2_RGBA, level);
    }
    VELMO_FREE(kMemTempAlloc, out);
}

TEST(Decrunch, FailuresAreReported)
{
    std::vector<std::vector<uint8_t>> blocks;
    const std::vector<uint8_t> old = Container(4, 4, 1, 1, crunch::kFormatDXT1, 0, blocks);
    const std::vector<uint8_t> good = Container(4, 4, 1, 1, crunch::kFormatDXT1, 1, blocks);
    const std::vector<uint8_t> foreign = {0x48, 0x78, 0x00, 0x4a, 1, 2, 3, 4, 5, 6, 7, 8};
    LogCapture capture(LogCapture::kCaptureConsole);
    TextureFormat format = kTexFormatDXT1Crunched;
    size_t size = foreign.size();
    EXPECT_EQ(nullptr, DecrunchTextureData(foreign.data(), size, format, 1, 4, 4, 1, kMemTempAlloc));
    EXPECT_TRUE(capture.Has("Failed getting crunch texture info.", kLogModeError));
    size = old.size();
    EXPECT_EQ(nullptr, DecrunchTextureData(old.data(), size, format, 1, 4, 4, 1, kMemTempAlloc));
    EXPECT_TRUE(capture.Has("encoded with an older version of Crunch", kLogModeError));
    // A container of another size than the texture's is refused, not trusted.
    size = good.size();
    EXPECT_EQ(nullptr, DecrunchTextureData(good.data(), size, format, 1, 8, 8, 1, kMemTempAlloc));
    EXPECT_EQ(good.size(), size);
    EXPECT_EQ(kTexFormatDXT1Crunched, format);
}
} // namespace
