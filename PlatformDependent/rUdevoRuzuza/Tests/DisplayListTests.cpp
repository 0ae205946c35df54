#include <gtest/gtest.h>
#include <map>
#include "PlatformDependent/rUdevoRuzuza/DisplayList.h"
#include "PlatformDependent/rUdevoRuzuza/Tests/PlatformTestSupport.h"

namespace DisplayListTestsLocal
{
typedef ScopedHooks<DisplayListHooks, SetDisplayListHooks, GetDisplayListHooks> ScopedDisplayHooks;

int gScreens[10];
void* Screen(int i)
{
    return &gScreens[i];
}

int gSizeReads = 0;
int gListChanges = 0;
// Screen i is (100 + i) x (200 + i) pixels.
void RenderingSize(void* screen, int* width, int* height)
{
    ++gSizeReads;
    int i = static_cast<int>(static_cast<int*>(screen) - gScreens);
    *width = 100 + i;
    *height = 200 + i;
}
void ListChanged()
{
    ++gListChanges;
}

class DisplayListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gSizeReads = 0;
        gListChanges = 0;
        DisplayListHooks hooks;
        hooks.getRenderingSize = RenderingSize;
        hooks.markDisplayListChanged = ListChanged;
        m_Hooks = std::make_unique<ScopedDisplayHooks>(hooks);
    }
    void TearDown() override { m_Hooks.reset(); }

    void Update(std::initializer_list<int> screens)
    {
        std::vector<void*> handles;
        for (int i : screens)
            handles.push_back(Screen(i));
        m_List.Update(handles.data(), static_cast<int>(handles.size()));
    }
    void* At(int index)
    {
        DisplayRecord record;
        return m_List.GetRecord(index, &record) ? record.screen : nullptr;
    }

    DisplayList m_List;
    std::unique_ptr<ScopedDisplayHooks> m_Hooks;
};

TEST_F(DisplayListTest, ADisconnectedScreenLeavesAHoleThatTheNextScreenFills)
{
    Update({0, 1, 2});
    EXPECT_EQ(1, gListChanges);
    Update({0, 2});
    EXPECT_EQ(3, m_List.GetCount()) << "the count does not shrink";
    EXPECT_EQ(nullptr, At(1));
    EXPECT_EQ(Screen(2), At(2));
    Update({0, 2, 3});
    EXPECT_EQ(Screen(3), At(1));
    EXPECT_EQ(3, m_List.GetCount());
    EXPECT_EQ(3, gListChanges);
}

TEST_F(DisplayListTest, AtMostEightScreens)
{
    Update({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(kMaxDisplayCount, m_List.GetCount());
    EXPECT_EQ(Screen(7), At(7));
    EXPECT_EQ(nullptr, At(8));
    EXPECT_EQ(nullptr, At(-1));
}

TEST_F(DisplayListTest, SizesAreReadOnceUntilTheRecordGoesStale)
{
    Update({0, 1});
    DisplayRecord record;
    ASSERT_TRUE(m_List.GetRecord(1, &record));
    EXPECT_EQ(101, record.renderingWidth);
    EXPECT_EQ(201, record.renderingHeight);
    m_List.GetRecord(1, &record);
    m_List.GetRecord(0, &record);
    EXPECT_EQ(2, gSizeReads);
    m_List.MarkStale(Screen(1));
    m_List.MarkStale(Screen(9)); // not listed: nothing
    m_List.GetRecord(1, &record);
    m_List.GetRecord(0, &record);
    EXPECT_EQ(3, gSizeReads);
    Update({0, 1});
    m_List.GetRecord(0, &record);
    m_List.GetRecord(1, &record);
    EXPECT_EQ(5, gSizeReads) << "an update makes every record stale";
}

TEST(DisplayIndexTest, OnlyIndexZeroIsTheMainDisplay)
{
    EXPECT_TRUE(VelmoIsMainDisplayIndex(0));
    EXPECT_FALSE(VelmoIsMainDisplayIndex(1));
    EXPECT_FALSE(VelmoIsMainDisplayIndex(-1));
}
} // namespace DisplayListTestsLocal
