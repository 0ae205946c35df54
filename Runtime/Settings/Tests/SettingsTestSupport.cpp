#include "Runtime/Settings/Tests/SettingsTestSupport.h"
#include "Runtime/BaseClasses/GameManagerTable.h"

void SettingsFileTest::TearDown()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        GameManagerTable::SetManager(slot, nullptr);
    StoredObjectTest::TearDown();
}
