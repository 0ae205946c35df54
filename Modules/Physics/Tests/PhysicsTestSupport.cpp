#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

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

PlayerLoopOnVirtualClock::PlayerLoopOnVirtualClock()
{
    m_Time = static_cast<TimeManager*>(Object::CreateObjectOfType(
        TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->AwakeFromLoad(kDefaultAwakeFromLoad);
    GameManagerTable::SetManager(kManagerSlotTimeManager, m_Time);
    SetPlayerLoopEnabled(true);
}

PlayerLoopOnVirtualClock::~PlayerLoopOnVirtualClock()
{
    SetPlayerLoopEnabled(false);
    GameManagerTable::SetManager(kManagerSlotTimeManager, nullptr);
}

int PlayerLoopOnVirtualClock::RunFrame(const PhysicsManager& manager, int milliseconds)
{
    m_Clock.AdvanceMilliseconds(milliseconds);
    const uint64_t before = manager.GetStepCount();
    PlayerLoop();
    return static_cast<int>(manager.GetStepCount() - before);
}
