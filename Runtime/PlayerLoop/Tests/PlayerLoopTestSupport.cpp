#include "Runtime/PlayerLoop/Tests/PlayerLoopTestSupport.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

TimeManager* NewTimeManager()
{
    Object* object = Object::CreateObjectOfType(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject,
                                                kCreateObjectDefault);
    auto* manager = static_cast<TimeManager*>(object);
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return manager;
}

ScopedSlotTimeManager::ScopedSlotTimeManager()
    : m_Manager(NewTimeManager()), m_Previous(GameManagerTable::GetManagerIfExists(kManagerSlotTimeManager))
{
    GameManagerTable::SetManager(kManagerSlotTimeManager, m_Manager);
}

ScopedSlotTimeManager::~ScopedSlotTimeManager()
{
    // Deleting the manager empties its slot.
    Object::DeleteObject(m_Manager);
    GameManagerTable::SetManager(kManagerSlotTimeManager, m_Previous);
}

int RunTimeFrame(TimeManager& time)
{
    time.Update();
    // A fault that owes steps for ever fails the test instead of hanging it.
    const int kMostStepsInOneFrame = 1000000;
    int steps = 0;
    while (time.StepFixedTime())
        if (++steps > kMostStepsInOneFrame)
            return -1;
    time.EndFixedSteps();
    return steps;
}

void PlayerLoopTest::SetUp()
{
    m_SavedSlots = GetPlayerLoopSlotTable();
    GetPlayerLoopSlotTable() = PlayerLoopSlotTable{};
    SetPlayerLoopEnabled(true);
    SetRenderingEnabled(true);
}

void PlayerLoopTest::TearDown()
{
    SetPlayerLoopEnabled(false);
    SetRenderingEnabled(true);
    GetPlayerLoopSlotTable() = m_SavedSlots;
}
