#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"

void PhysicsTest::TearDown()
{
    GameManagerTable::SetManager(kManagerSlotPhysicsManager, nullptr);
    StoredObjectTest::TearDown();
}

PhysicsManager& PhysicsTest::InstallManager()
{
    PhysicsManager* manager = NewObject<PhysicsManager>();
    manager->Reset();
    GameManagerTable::SetManager(kManagerSlotPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return *manager;
}
