#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/TriangleStrips.h"

TEST(TriangleStrips, CountAndConvertKeepingTheWinding)
{
    struct Case
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4, 5}, {0, 1, 2, 3, 2, 4, 3, 4, 5}},
        {{0, 1}, {}},
        {{7, 7, 7}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        EXPECT_EQ(c.triangles.size() / 3, CountStripTriangles32(c.strip.data(), c.strip.size()));
        EXPECT_EQ(c.triangles.size() / 3, CountStripTriangles16(strip16.data(), strip16.size()));
        std::vector<uint32_t> out32(c.triangles.size() + 1, 99);
        EXPECT_EQ(c.triangles.size(), StripToTriangles32(c.strip.data(), c.strip.size(), out32.data()));
        EXPECT_EQ(99u, out32.back()); // nothing past the triangles
        out32.pop_back();
        EXPECT_EQ(c.triangles, out32);
        std::vector<uint32_t> widened(c.triangles.size());
        StripToTriangles16To32(strip16.data(), strip16.size(), widened.data());
        EXPECT_EQ(c.triangles, widened);
        std::vector<uint16_t> narrow(c.triangles.size());
        StripToTriangles16(strip16.data(), strip16.size(), narrow.data());
        EXPECT_EQ(std::vector<uint16_t>(c.triangles.begin(), c.triangles.end()), narrow);

        dynamic_array<uint32_t> appended(kMemTempAlloc);
        appended.push_back(42);
        AppendStripAsTriangles32(c.strip.data(), c.strip.size(), appended);
        ASSERT_EQ(1 + c.triangles.size(), appended.size());
        EXPECT_EQ(42u, appended[0]);
        dynamic_array<uint16_t> appended16(kMemTempAlloc);
        AppendStripAsTriangles16(strip16.data(), strip16.size(), appended16);
        EXPECT_EQ(c.triangles.size(), appended16.size());
        dynamic_array<uint32_t> appended16To32(kMemTempAlloc);
        AppendStripAsTriangles16To32(strip16.data(), strip16.size(), appended16To32);
        EXPECT_EQ(c.triangles.size(), appended16To32.size());
    }
}
