// Atlas packing: the packing tree's splits, padding and scaling, GenerateAtlas over several atlases and
// cancellation, and the atlas plan's size, compression and format choices. Rectangles are checked for
// overlap and bounds independently of the tree.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Image/TexturePacker.h"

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
