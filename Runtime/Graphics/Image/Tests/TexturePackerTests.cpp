// Atlas packing: the packing tree's splits, padding and scaling, GenerateAtlas over several atlases and
// cancellation, the atlas plan's size, compression and format choices, and the atlas pixels. Rectangles are
// checked for overlap and bounds independently of the tree.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/TexturePacker.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
bool Overlap(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh)
{
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

TEST(TexturePackerNode, SplitsAlongTheLargerLeftover)
{
    TexturePackerNode root(0, 0, 16, 16, 15);
    float w = 8, h = 16;
    TexturePackerNode* a = root.Insert(w, h, false, false, 0, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, a->x);
    w = 8, h = 8;
    TexturePackerNode* b = root.Insert(w, h, false, false, 0, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(8, b->x);
    EXPECT_EQ(0, b->y);
    w = 8, h = 8;
    TexturePackerNode* c = root.Insert(w, h, false, false, 0, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(8, c->x);
    EXPECT_EQ(8, c->y);
    w = 1, h = 1;
    EXPECT_EQ(nullptr, root.Insert(w, h, false, false, 0, 0)); // full

    // Aligned splits land on multiples of 4.
    TexturePackerNode aligned(0, 0, 32, 32, 15);
    w = 5, h = 5;
    aligned.Insert(w, h, true, false, 0, 0);
    w = 5, h = 5;
    TexturePackerNode* next = aligned.Insert(w, h, true, false, 0, 0);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(0, int(next->x) % 4);
    EXPECT_EQ(0, int(next->y) % 4);
}

TEST(GenerateAtlas, ScalesOversizedAndOpensNewAtlases)
{
    std::vector<float> sizes = {128, 32, 64, 64, 10, 10};
    std::vector<float> positions;
    std::vector<int> indices;
    int count = 0;
    ASSERT_TRUE(GenerateAtlas(sizes, 64, 64, positions, indices, count, nullptr, 0));
    EXPECT_EQ(64, sizes[0]); // scaled uniformly to the atlas width and written back
    EXPECT_EQ(16, sizes[1]);
    EXPECT_EQ(2, count); // the 64x64 no longer fits beside it
    EXPECT_EQ(0, indices[0]);
    EXPECT_EQ(1, indices[1]);
    EXPECT_EQ(0, indices[2]);
    EXPECT_FALSE(Overlap(positions[0], positions[1], sizes[0], sizes[1], positions[4], positions[5], sizes[4],
                         sizes[5]));

    volatile uint8_t cancel = 1;
    EXPECT_FALSE(GenerateAtlas(sizes, 64, 64, positions, indices, count, &cancel, 0));
    EXPECT_FALSE(GenerateAtlas(sizes, 64, 64, positions, indices, count, nullptr, -1));
    std::vector<float> none;
    EXPECT_TRUE(GenerateAtlas(none, 64, 64, positions, indices, count, nullptr, 0));
    EXPECT_EQ(0, count);
}

bool Supports4444(TextureFormat f)
{
    return f == kTexFormatRGBA4444;
}

TEST(PlanTextureAtlas, ChoicesAndRectangles)
{
    AtlasPlan plan;
    // DXT1 with DXT5: a DXT5 atlas; rectangles inside the atlas and disjoint.
    std::vector<AtlasInput> inputs = {
        {64, 64, kTexFormatDXT1, false}, {32, 32, kTexFormatDXT5, false}, {32, 16, kTexFormatDXT1, false}};
    ASSERT_TRUE(PlanTextureAtlas(inputs, 1024, 0, nullptr, plan));
    EXPECT_EQ(kTexFormatDXT5, plan.format);
    EXPECT_EQ(128, plan.width);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        EXPECT_LE(plan.pixelX[i] + plan.packedWidth[i], plan.width);
        EXPECT_LE(plan.pixelY[i] + plan.packedHeight[i], plan.height);
        EXPECT_EQ(0, int(plan.pixelX[i]) % 4);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(plan.pixelX[i], plan.pixelY[i], plan.packedWidth[i], plan.packedHeight[i],
                                 plan.pixelX[j], plan.pixelY[j], plan.packedWidth[j], plan.packedHeight[j]));
    }
    EXPECT_FLOAT_EQ(plan.pixelX[1] / plan.width, plan.rects[4]);

    // Mixed mip maps: uncompressed ARGB32.
    inputs[1].hasMips = true;
    ASSERT_TRUE(PlanTextureAtlas(inputs, 1024, 0, nullptr, plan));
    EXPECT_EQ(kTexFormatARGB32, plan.format);
    EXPECT_TRUE(plan.anyMips);

    // Too large: halved, never compressed; a maximum of 0 behaves as 8.
    ASSERT_TRUE(PlanTextureAtlas({{40, 8, kTexFormatDXT1, false}}, 0, 0, nullptr, plan));
    // 40 -> 20 -> 10 (halved while half is still above 8), then one shrink step (x 3/4) to fit 8 wide.
    EXPECT_EQ(7, plan.packedWidth[0]);
    EXPECT_EQ(6, plan.packedHeight[0]);
    EXPECT_FALSE(plan.compressed);
    EXPECT_EQ(8, plan.width);

    // 16-bit sources: the first 16-bit format the device samples.
    ASSERT_TRUE(PlanTextureAtlas({{8, 8, kTexFormatARGB4444, false}, {8, 8, kTexFormatRGBA4444, false}}, 64,
                                 2, Supports4444, plan));
    EXPECT_EQ(kTexFormatRGBA4444, plan.format);
}
} // namespace

namespace
{
TextureDataView StoreOf(std::vector<uint8_t>& bytes, int w, int h, TextureFormat format, int mips)
{
    TextureDataView v;
    v.width = w, v.height = h, v.format = format, v.mipCount = mips, v.imageCount = 1;
    v.bytesPerImage = GetTextureLevelsSize(w, h, format, mips);
    bytes.assign(size_t(v.bytesPerImage), 0);
    v.data = bytes.data();
    v.dataSize = bytes.size();
    return v;
}

TEST(FillTextureAtlas, UncompressedRectanglesReceiveTheirTextures)
{
    std::vector<uint8_t> red, green, atlasBytes;
    TextureDataView a = StoreOf(red, 4, 4, kTexFormatRGBA32, 1), b = StoreOf(green, 2, 2, kTexFormatRGB24, 1);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    for (size_t i = 0; i < green.size(); i += 3)
        green[i + 1] = 200;
    AtlasPlan plan;
    ASSERT_TRUE(
        PlanTextureAtlas({{4, 4, a.format, false}, {2, 2, b.format, false}, {2, 2, kTexFormatRGBA32, false}},
                         64, 0, nullptr, plan));
    ASSERT_EQ(kTexFormatARGB32, plan.format);
    TextureDataView atlas = StoreOf(atlasBytes, plan.width, plan.height, plan.format, 1);
    TextureDataView missing;
    LogCapture capture(LogCapture::kCaptureConsole);
    ASSERT_TRUE(FillTextureAtlas(plan, {a, b, missing}, {"red", "green", "gone"}, atlas));
    EXPECT_TRUE(capture.Has("Could not read texture data for texture 'gone'", kLogModeError));
    auto pixel = [&](int x, int y) { return atlasBytes.data() + (size_t(y) * plan.width + x) * 4; };
    // ARGB32 bytes: A, R, G, B.
    const uint8_t* r = pixel(int(plan.pixelX[0]) + 3, int(plan.pixelY[0]) + 3);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 0, 0}), std::vector<uint8_t>(r, r + 4));
    const uint8_t* g = pixel(int(plan.pixelX[1]) + 1, int(plan.pixelY[1]));
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 200, 0}), std::vector<uint8_t>(g, g + 4));
}

TEST(FillTextureAtlas, CompressedAtlasCopiesAndWidensBlocks)
{
    // A 4x4 DXT1 texture and an 8x4 DXT5 one: a DXT5 atlas, the DXT1 block widened with an opaque alpha.
    std::vector<uint8_t> dxt1, dxt5, atlasBytes;
    TextureDataView a = StoreOf(dxt1, 4, 4, kTexFormatDXT1, 1), b = StoreOf(dxt5, 8, 4, kTexFormatDXT5, 1);
    for (size_t i = 0; i < dxt1.size(); ++i)
        dxt1[i] = uint8_t(0x10 + i);
    for (size_t i = 0; i < dxt5.size(); ++i)
        dxt5[i] = uint8_t(0x80 + i);
    AtlasPlan plan;
    ASSERT_TRUE(PlanTextureAtlas({{4, 4, kTexFormatDXT1, false}, {8, 4, kTexFormatDXT5, false}}, 64, 0,
                                 nullptr, plan));
    ASSERT_EQ(kTexFormatDXT5, plan.format);
    TextureDataView atlas = StoreOf(atlasBytes, plan.width, plan.height, plan.format, 1);
    ASSERT_TRUE(FillTextureAtlas(plan, {a, b}, {"a", "b"}, atlas));
    const int rowBlocks = plan.width / 4;
    auto block = [&](float x, float y)
    { return atlasBytes.data() + (size_t(y) / 4 * rowBlocks + size_t(x) / 4) * 16; };
    const uint8_t* widened = block(plan.pixelX[0], plan.pixelY[0]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, widened[i]);
    EXPECT_EQ(0, std::memcmp(widened + 8, dxt1.data(), 8));
    EXPECT_EQ(0, std::memcmp(block(plan.pixelX[1] + 4, plan.pixelY[1]), dxt5.data() + 16, 16));
}
} // namespace
