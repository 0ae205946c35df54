#include <gtest/gtest.h>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/ColumnSlotAllocator.h"

struct ColumnSlotTestRecord
{
    float weight;
    int32_t index;
};

// An allocator with one counted column (default true), one uncounted column and one value column.
class ColumnSlotAllocatorTest : public ::testing::Test
{
  protected:
    ColumnSlotAllocatorTest() : visible(slots, true), dirty(slots, false)
    {
        slots.AddValueColumn(sizeof(ColumnSlotTestRecord), reinterpret_cast<void**>(&records), &kNewRecord,
                             &kReleasedRecord);
    }
    ~ColumnSlotAllocatorTest() override { slots.RemoveValueColumn(reinterpret_cast<void**>(&records)); }

    static constexpr ColumnSlotTestRecord kNewRecord = {1.0f, 7};
    static constexpr ColumnSlotTestRecord kReleasedRecord = {-1.0f, -1};

    ColumnSlotAllocator slots;
    CountedBitColumn visible;
    BitColumn dirty;
    ColumnSlotTestRecord* records = nullptr;
};

TEST_F(ColumnSlotAllocatorTest, CapacityDoublesFromOne)
{
    EXPECT_EQ(0, slots.GetCapacity());
    const int expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (uint32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(i, slots.Allocate());
        EXPECT_EQ(expectedCapacity[i], slots.GetCapacity()) << i;
        EXPECT_EQ(static_cast<int>(i + 1), slots.GetHighWaterCount());
    }
    // Every column kept its values through the growths.
    for (uint32_t i = 0; i < 9; ++i)
    {
        EXPECT_TRUE(visible.Test(i));
        EXPECT_FALSE(dirty.Test(i));
        EXPECT_EQ(7, records[i].index);
    }
}

TEST_F(ColumnSlotAllocatorTest, ReleasedSlotsComeBackLastFirstBeforeNewOnes)
{
    for (int i = 0; i < 5; ++i)
        slots.Allocate();
    slots.Release(1);
    slots.Release(3);
    EXPECT_EQ(-1, records[3].index);
    EXPECT_EQ(3u, slots.Allocate());
    EXPECT_EQ(7, records[3].index);
    EXPECT_EQ(1u, slots.Allocate());
    EXPECT_EQ(5u, slots.Allocate());
    EXPECT_EQ(6, slots.GetHighWaterCount());
}

TEST_F(ColumnSlotAllocatorTest, CountedColumnCountsSetBits)
{
    for (int i = 0; i < 6; ++i)
        slots.Allocate();
    EXPECT_EQ(6, visible.GetCount());
    slots.Release(2);
    EXPECT_EQ(5, visible.GetCount());
    EXPECT_FALSE(visible.Test(2));
    visible.Set(4, false);
    visible.Set(4, false); // unchanged bit: no count change
    EXPECT_EQ(4, visible.GetCount());
    slots.Release(4); // already clear: no decrease
    EXPECT_EQ(4, visible.GetCount());

    // The uncounted column counts into the shared counter.
    dirty.Set(0, true);
    dirty.Set(1, true);
    EXPECT_EQ(2, slots.GetSharedCounter());
    slots.Release(1);
    EXPECT_EQ(1, slots.GetSharedCounter());
    // A reused slot starts from the default, whatever it held before.
    EXPECT_EQ(1u, slots.Allocate());
    EXPECT_FALSE(dirty.Test(1));
    EXPECT_TRUE(visible.Test(1));
}

TEST_F(ColumnSlotAllocatorTest, ColumnsAddedLaterGetStorageForExistingSlots)
{
    for (int i = 0; i < 3; ++i)
        slots.Allocate();
    slots.Release(1);

    CountedBitColumn late(slots, true);
    EXPECT_EQ(2, late.GetCount());
    EXPECT_TRUE(late.Test(0));
    EXPECT_FALSE(late.Test(1));
    EXPECT_TRUE(late.Test(2));

    const int32_t newValue = 42;
    const int32_t releasedValue = 0;
    int32_t* values = nullptr;
    slots.AddValueColumn(sizeof(int32_t), reinterpret_cast<void**>(&values), &newValue, &releasedValue);
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(42, values[0]);
    EXPECT_EQ(0, values[1]);
    // Reuse of the released slot needs no growth and must still find storage.
    EXPECT_EQ(1u, slots.Allocate());
    EXPECT_EQ(42, values[1]);
    EXPECT_EQ(3, late.GetCount());
    slots.RemoveValueColumn(reinterpret_cast<void**>(&values));
    EXPECT_EQ(nullptr, values);
}

TEST_F(ColumnSlotAllocatorTest, ReleasingASlotNeverHandedOutIsRefused)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    slots.Allocate();
    slots.Release(5);
    EXPECT_EQ(1, capture.CountMode(kLogModeError));
    EXPECT_EQ(1u, slots.Allocate());
}

TEST(ColumnSlotAllocator, FillWithAllOnes)
{
    int32_t values[4] = {0, 1, 2, 3};
    FillWithAllOnes(values, 3);
    EXPECT_EQ(-1, values[0]);
    EXPECT_EQ(-1, values[2]);
    EXPECT_EQ(3, values[3]);
}
