#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
void SlotA() {}
void SlotB() {}

// Every test leaves the process's table as it found it.
class PlayerLoopSlotTableTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_Saved = GetPlayerLoopSlotTable(); }
    void TearDown() override { GetPlayerLoopSlotTable() = m_Saved; }

  private:
    PlayerLoopSlotTable m_Saved;
};

TEST_F(PlayerLoopSlotTableTest, SlotsHaveDistinctNamesAndAnInvalidValueIsNamedAsSuch)
{
    std::set<std::string> names;
    for (int index = 0; index < kPlayerLoopSlotCount; ++index)
    {
        const char* name = GetPlayerLoopSlotName(static_cast<PlayerLoopSlot>(index));
        EXPECT_NE(0u, std::strlen(name)) << index;
        names.insert(name);
    }
    EXPECT_EQ(static_cast<size_t>(kPlayerLoopSlotCount), names.size());
    EXPECT_STREQ("RectTransformUpdate", GetPlayerLoopSlotName(PlayerLoopSlot::RectTransformUpdate));
    EXPECT_STREQ("MemoryFrameMaintenance", GetPlayerLoopSlotName(PlayerLoopSlot::MemoryFrameMaintenance));
    EXPECT_STREQ("<invalid slot>", GetPlayerLoopSlotName(PlayerLoopSlot::Count));
}

TEST_F(PlayerLoopSlotTableTest, AnOccupiedSlotKeepsItsFirstFunction)
{
    const PlayerLoopSlot slot = PlayerLoopSlot::TextMeshPurge;
    ClearPlayerLoopSlot(slot);
    LogCapture capture;
    EXPECT_TRUE(SetPlayerLoopSlot(slot, SlotA));
    // The same function again is no conflict.
    EXPECT_TRUE(SetPlayerLoopSlot(slot, SlotA));
    EXPECT_EQ(0u, capture.Size());

    EXPECT_FALSE(SetPlayerLoopSlot(slot, SlotB));
    EXPECT_EQ(&SlotA, GetPlayerLoopSlot(slot));
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ("Player loop slot TextMeshPurge is already in use", capture.Records()[0].message);
    EXPECT_EQ(kLogModeError, capture.Records()[0].mode);

    // A null function registers nothing and does not empty the slot.
    EXPECT_FALSE(SetPlayerLoopSlot(slot, nullptr));
    EXPECT_EQ(&SlotA, GetPlayerLoopSlot(slot));
}

TEST_F(PlayerLoopSlotTableTest, ClearingWithAnExpectedFunctionLeavesAnotherModulesSlotAlone)
{
    const PlayerLoopSlot slot = PlayerLoopSlot::SortingGroups;
    ClearPlayerLoopSlot(slot);
    ASSERT_TRUE(SetPlayerLoopSlot(slot, SlotA));
    ClearPlayerLoopSlot(slot, SlotB);
    EXPECT_EQ(&SlotA, GetPlayerLoopSlot(slot));
    ClearPlayerLoopSlot(slot, SlotA);
    EXPECT_EQ(nullptr, GetPlayerLoopSlot(slot));

    ASSERT_TRUE(SetPlayerLoopSlot(slot, SlotB));
    ClearPlayerLoopSlot(slot);
    EXPECT_EQ(nullptr, GetPlayerLoopSlot(slot));
    // An emptied slot takes a new function without complaint.
    LogCapture capture;
    EXPECT_TRUE(SetPlayerLoopSlot(slot, SlotA));
    EXPECT_EQ(0u, capture.Size());
}
} // namespace
