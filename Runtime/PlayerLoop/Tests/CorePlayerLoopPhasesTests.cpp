#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/PlayerLoop/CorePlayerLoopPhases.h"
#include "Runtime/PlayerLoop/EndOfFrameCallbacks.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
typedef PlayerLoopSlot S;
std::vector<std::string> gJournal;

void ModuleSlot() {}

TEST_F(PlayerLoopTest, CorePhasesFillTheirRowsAndLeaveTheOthersToTheirOwners)
{
    ASSERT_TRUE(SetPlayerLoopSlot(S::RectTransformUpdate, ModuleSlot));
    LogCapture capture;
    RegisterCorePlayerLoopPhases();
    RegisterCorePlayerLoopPhases();
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();

    const S core[] = {S::MainThreadJobs,      S::PreloadIntegration,     S::DelayedCallsStartup,
                      S::ScriptsFixedUpdate,  S::DelayedCallsFixed,      S::DelayedCallsMask16,
                      S::ScriptsUpdate,       S::DelayedCallsUpdate,     S::ScriptsLateUpdate,
                      S::DelayedCallsLate,    S::BeforeRender,           S::Render,
                      S::RenderBookkeeping,   S::DelayedCallsEndOfFrame, S::EndOfFrameCallbacks,
                      S::MemoryFrameMaintenance, S::UpdateAllRenderers};
    int filled = 0;
    for (int index = 0; index < kPlayerLoopSlotCount; ++index)
        filled += GetPlayerLoopSlot(static_cast<S>(index)) != nullptr;
    EXPECT_EQ(static_cast<int>(std::size(core)) + 1, filled);
    for (S slot : core)
        EXPECT_NE(nullptr, GetPlayerLoopSlot(slot)) << GetPlayerLoopSlotName(slot);
    EXPECT_EQ(&ModuleSlot, GetPlayerLoopSlot(S::RectTransformUpdate));
    // The input rows, the managed rows and the present are their owners' to fill.
    for (S slot : {S::InputUpdate, S::InputEndFrame, S::SendMouseEvents, S::SyncContextTasks, S::Present})
        EXPECT_EQ(nullptr, GetPlayerLoopSlot(slot)) << GetPlayerLoopSlotName(slot);

    UnregisterCorePlayerLoopPhases();
    for (S slot : core)
        EXPECT_EQ(nullptr, GetPlayerLoopSlot(slot)) << GetPlayerLoopSlotName(slot);
    EXPECT_EQ(&ModuleSlot, GetPlayerLoopSlot(S::RectTransformUpdate));
}

// A behaviour outside any game object, listed in the three managers by hand.
class JournalBehaviour final : public Behaviour
{
  public:
    JournalBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault)
    {
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, kDefaultExecutionOrder);
        GetBehaviourManager().AddBehaviour(m_UpdateNode, kDefaultExecutionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, kDefaultExecutionOrder);
    }
    void FixedUpdate() override { gJournal.push_back("FixedUpdate"); }
    void Update() override { gJournal.push_back("Update"); }
    void LateUpdate() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    int timeManagerID = 0;

  private:
    BehaviourListNode m_FixedNode{this};
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_LateNode{this};
};

int JournalCall(Object*, void* userData)
{
    gJournal.push_back(static_cast<const char*>(userData));
    return 0;
}

void JournalBehaviour::LateUpdate()
{
    gJournal.push_back("LateUpdate");
    CallDelayed(JournalCall, timeManagerID, const_cast<char*>("after LateUpdate"), nullptr, kDelayedCallFrame, 0.0f,
                0.0f);
}

class JournalEndOfFrame final : public EndOfFrameCallback
{
    void Run() override
    {
        gJournal.push_back("end of frame");
        delete this;
    }
};

class CorePlayerLoopPhasesTest : public PlayerLoopTest
{
  protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        gJournal.clear();
        m_PreviousDelayedCalls = GameManagerTable::GetManager(kManagerSlotDelayedCallManager);
        m_DelayedCalls = static_cast<DelayedCallManager*>(Object::CreateObjectOfType(
            TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        GameManagerTable::SetManager(kManagerSlotDelayedCallManager, m_DelayedCalls);
        GetBeforeRenderCallbacks().Register(BeforeRender);
        SetNoRenderFrameEnd(NoRenderFrameEnd);
        RegisterCorePlayerLoopPhases();
        behaviour.timeManagerID = time->GetInstanceID();
    }
    void TearDown() override
    {
        SetNoRenderFrameEnd(nullptr);
        GetBeforeRenderCallbacks().Unregister(BeforeRender);
        Object::DeleteObject(m_DelayedCalls);
        GameManagerTable::SetManager(kManagerSlotDelayedCallManager, m_PreviousDelayedCalls);
        DestroyPreloadManager();
        PlayerLoopTest::TearDown();
    }

    void Schedule(const char* label, uint32_t mode)
    {
        CallDelayed(JournalCall, time->GetInstanceID(), const_cast<char*>(label), nullptr, mode, 0.0f, 0.0f);
    }

    static void BeforeRender() { gJournal.push_back("before render"); }
    static void NoRenderFrameEnd() { gJournal.push_back("no-render frame end"); }

    JournalBehaviour behaviour;

  private:
    DelayedCallManager* m_DelayedCalls = nullptr;
    GameManager* m_PreviousDelayedCalls = nullptr;
};

TEST_F(CorePlayerLoopPhasesTest, OneFrameRunsTheBehaviourAndDelayedCallPhasesInOrder)
{
    Schedule("end of frame pass", kDelayedCallEndOfFrame);
    Schedule("frame pass", kDelayedCallFrame);
    Schedule("pass 16", kDelayedCallPass16);
    Schedule("fixed pass", kDelayedCallFixedStep);
    Schedule("start pass", kDelayedCallStartup);
    ExecuteAtEndOfFrame(new JournalEndOfFrame, 0);

    clock.SetSeconds(0.0);
    PlayerLoop();
    EXPECT_EQ((std::vector<std::string>{"start pass", "FixedUpdate", "fixed pass", "pass 16", "Update", "frame pass",
                                        "LateUpdate", "after LateUpdate", "before render", "no-render frame end",
                                        "end of frame pass", "end of frame"}),
              gJournal);

    // Rendering off: no before-render hooks; a frame that owes no fixed step.
    gJournal.clear();
    SetRenderingEnabled(false);
    clock.SetSeconds(0.001);
    PlayerLoop();
    EXPECT_EQ((std::vector<std::string>{"Update", "LateUpdate", "after LateUpdate", "no-render frame end"}), gJournal);
}
} // namespace
