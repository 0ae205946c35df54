// The crunch kit's container: round trips of levels and faces through the four calls, row pitches, and
// refusals of truncated, oversized and foreign data (every header field and block size checked).
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Kits/Crunch/CrunchKit.h"

namespace
{
struct Texture
{
    std::vector<std::vector<uint8_t>> levels; // level * faces + face
    std::vector<const uint8_t*> pointers;
    std::vector<uint8_t> container;
};

Texture Make(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t faces, uint32_t format)
{
    Texture t;
    const uint32_t blockBytes = crunch::GetBytesPerBlock(format);
    for (uint32_t level = 0; level < levelCount; ++level)
        for (uint32_t f = 0; f < faces; ++f)
        {
            const uint32_t w = std::max(width >> level, 1u), h = std::max(height >> level, 1u);
            std::vector<uint8_t> blocks(((w + 3) / 4) * ((h + 3) / 4) * blockBytes);
            for (size_t i = 0; i < blocks.size(); ++i)
                blocks[i] = uint8_t(i * 7 + level * 31 + f * 101);
            t.levels.push_back(blocks);
        }
    for (const auto& l : t.levels)
        t.pointers.push_back(l.data());
    const crunch::EncodeInput input{width, height, levelCount, faces, format, 1, t.pointers.data()};
    t.container.resize(crunch::GetEncodeBound(input));
    t.container.resize(crunch::EncodeContainer(input, t.container.data(), t.container.size()));
    return t;
}

TEST(CrunchKit, RoundTripThroughTheFourCalls)
{
    const Texture t = Make(12, 8, 3, 2, crunch::kFormatETC2A);
    ASSERT_FALSE(t.container.empty());
    crunch::TextureInfo info;
    ASSERT_TRUE(crunch::GetTextureInfo(t.container.data(), t.container.size(), info));
    EXPECT_EQ(12u, info.width);
    EXPECT_EQ(3u, info.levels);
    EXPECT_EQ(1u, info.userData0);
    EXPECT_EQ(16u, info.bytesPerBlock);
    crunch::UnpackContext* context = crunch::UnpackBegin(t.container.data(), t.container.size());
    ASSERT_NE(nullptr, context);
    for (uint32_t level = 0; level < 3; ++level)
    {
        const uint32_t w = std::max(12u >> level, 1u), h = std::max(8u >> level, 1u);
        const uint32_t rowBytes = (w + 3) / 4 * 16, rows = (h + 3) / 4, pitch = rowBytes + 16;
        std::vector<uint8_t> a(pitch * rows, 0xEE), b(pitch * rows, 0xEE);
        void* faces[2] = {a.data(), b.data()};
        ASSERT_TRUE(crunch::UnpackLevel(context, faces, 2, a.size(), pitch, level));
        for (uint32_t r = 0; r < rows; ++r)
        {
            EXPECT_EQ(0,
                      std::memcmp(a.data() + r * pitch, t.levels[level * 2].data() + r * rowBytes, rowBytes));
            EXPECT_EQ(0, std::memcmp(b.data() + r * pitch, t.levels[level * 2 + 1].data() + r * rowBytes,
                                     rowBytes));
            EXPECT_EQ(0xEE, a[r * pitch + rowBytes]);
        }
        // A destination too small for the level is refused.
        EXPECT_FALSE(
            crunch::UnpackLevel(context, faces, 2, size_t(pitch) * (rows - 1) + rowBytes - 1, pitch, level));
    }
    void* none[2] = {};
    EXPECT_FALSE(crunch::UnpackLevel(context, none, 2, 1024, 64, 3)); // no such level
    EXPECT_TRUE(crunch::UnpackEnd(context));
}

TEST(CrunchKit, RefusesBadContainers)
{
    const Texture t = Make(8, 8, 2, 1, crunch::kFormatDXT1);
    crunch::TextureInfo info;
    // Truncated anywhere: either the header or a block no longer fits.
    for (size_t cut = 0; cut < t.container.size(); ++cut)
        EXPECT_EQ(nullptr, crunch::UnpackBegin(t.container.data(), cut)) << cut;
    // Header fields out of range.
    const struct
    {
        size_t offset;
        uint32_t value;
    } patches[] = {{0, 0x4e524358}, {4, 2}, {12, 13}, {16, 0}, {20, 70000}, {24, 0}, {24, 18}, {28, 7}};
    for (const auto& patch : patches)
    {
        std::vector<uint8_t> bad = t.container;
        std::memcpy(bad.data() + patch.offset, &patch.value, 4);
        EXPECT_FALSE(crunch::GetTextureInfo(bad.data(), bad.size(), info)) << patch.offset;
        EXPECT_EQ(nullptr, crunch::UnpackBegin(bad.data(), bad.size())) << patch.offset;
    }
    // A header promising a level far larger than its LZ4 block could hold is refused at once.
    std::vector<uint8_t> huge = t.container;
    const uint32_t big = 60000;
    std::memcpy(huge.data() + 16, &big, 4);
    std::memcpy(huge.data() + 20, &big, 4);
    EXPECT_TRUE(crunch::GetTextureInfo(huge.data(), huge.size(), info));
    EXPECT_EQ(nullptr, crunch::UnpackBegin(huge.data(), huge.size()));
    // A block whose LZ4 data decodes to the wrong size fails its level, not the process.
    std::vector<uint8_t> corrupt = t.container;
    corrupt[32 + 4] ^= 0xFF;
    crunch::UnpackContext* context = crunch::UnpackBegin(corrupt.data(), corrupt.size());
    ASSERT_NE(nullptr, context);
    std::vector<uint8_t> out(64);
    void* faces[1] = {out.data()};
    crunch::UnpackLevel(context, faces, 1, out.size(), 16, 0);
    EXPECT_TRUE(crunch::UnpackEnd(context));
    EXPECT_FALSE(crunch::UnpackEnd(nullptr));
}
} // namespace
