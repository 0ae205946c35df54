#include <gtest/gtest.h>
#include <functional>
#include <list>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// What the probes' callbacks and cleanups did, in order ("A", "cleanup A", ...).
std::vector<std::string> gDelayedCallJournal;

// The user data of one scheduled call: its name in the journal, the callback's answer and an optional
// action run inside the callback.
struct CallProbe
{
    explicit CallProbe(const char* probeName, int probeAnswer = 0) : name(probeName), answer(probeAnswer) {}

    std::string name;
    int answer = 0;
    std::function<void(Object*)> action;
    int calls = 0;
    int cleanups = 0;
};

int ProbeCallback(Object* object, void* userData)
{
    CallProbe* probe = static_cast<CallProbe*>(userData);
    ++probe->calls;
    gDelayedCallJournal.push_back(probe->name);
    if (probe->action)
        probe->action(object);
    return probe->answer;
}

int OtherProbeCallback(Object* object, void* userData)
{
    return ProbeCallback(object, userData);
}

void ProbeCleanup(void* userData)
{
    CallProbe* probe = static_cast<CallProbe*>(userData);
    ++probe->cleanups;
    gDelayedCallJournal.push_back("cleanup " + probe->name);
}

// Run by ProbeCleanupWithAction after the journal entry.
std::function<void()> gCleanupAction;

void ProbeCleanupWithAction(void* userData)
{
    ProbeCleanup(userData);
    if (gCleanupAction)
        gCleanupAction();
}

bool SameProbeName(void* callUserData, void* queryUserData)
{
    return static_cast<CallProbe*>(callUserData)->name == *static_cast<const std::string*>(queryUserData);
}

// What a delayed destruction handed to the installed destruction function.
std::vector<std::pair<int, bool>> gDestroyRequests;

void RecordingDestroy(Object* object, bool skipDependencyCheck)
{
    gDestroyRequests.emplace_back(object->GetInstanceID(), skipDependencyCheck);
    Object::DeleteObject(object);
}

// A manager in its table slot, a hand-driven clock, and an object the calls belong to.
class DelayedCallManagerTest : public ObjectModelTest
{
  protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gDelayedCallJournal.clear();
        gDestroyRequests.clear();
        DelayedCallManager::SetTimeSource(&m_Clock);
        m_Manager = static_cast<DelayedCallManager*>(
            Object::CreateObjectOfType(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0,
                                       kMemManager, kCreateObjectDefault));
        ASSERT_NE(nullptr, m_Manager);
        ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotDelayedCallManager, m_Manager));
        m_Object = NewTestObject<TestObject>();
        m_Clock.Set(0.0, 0.0, 1);
    }

    void TearDown() override
    {
        // The manager goes first, while every object its calls may touch still exists.
        Object::DeleteObject(GetDelayedCallManagerPtr());
        DelayedCallManager::SetTimeSource(nullptr);
        SetDelayedDestroyFunction(nullptr);
        ObjectModelTest::TearDown();
    }

    void Schedule(CallProbe& probe, uint32_t mode, float delay, float repeatRate = 0.0f,
                  Object* owner = nullptr)
    {
        Object* object = owner != nullptr ? owner : m_Object;
        CallDelayed(&ProbeCallback, object->GetInstanceID(), &probe, &ProbeCleanup, mode, delay, repeatRate);
    }

    // The frames of the player loop: a new frame at the time, then a pass with each mask.
    void RunFrame(double time, std::initializer_list<uint32_t> masks)
    {
        m_Clock.BeginFrame(time);
        for (uint32_t mask : masks)
            m_Manager->Update(mask);
    }

    // Probes outlive the manager, whose deletion still runs the cleanups of the calls left.
    CallProbe& NewProbe(const char* name, int answer = 0)
    {
        m_Probes.emplace_back(name, answer);
        return m_Probes.back();
    }

    std::list<CallProbe> m_Probes;
    ManualDelayedCallTimeSource m_Clock;
    DelayedCallManager* m_Manager = nullptr;
    TestObject* m_Object = nullptr;
};

TEST_F(DelayedCallManagerTest, TheManagerIsTheRegisteredClassOfItsSlot)
{
    EXPECT_EQ(98, TypeOf<DelayedCallManager>()->persistentTypeID);
    EXPECT_EQ(TypeOf<DelayedCallManager>(), GameManagerTable::GetManagerType(kManagerSlotDelayedCallManager));
    EXPECT_STREQ("DelayedCallManager", m_Manager->GetName());
    EXPECT_EQ(m_Manager, &GetDelayedCallManager());
}

TEST_F(DelayedCallManagerTest, ACallRunsOnlyInPassesWhoseMaskSharesABitWithItsMode)
{
    const uint32_t kModes[] = {kDelayedCallFixedStep,    kDelayedCallFrame,
                               kDelayedCallStartup,      kDelayedCallPass16,
                               kDelayedCallEndOfFrame,   kDelayedCallFixedStep | kDelayedCallFrame,
                               kDelayedCallRunOnClearAll};
    const uint32_t kMasks[] = {1, 2, 4, 16, 32};
    for (uint32_t mode : kModes)
        for (uint32_t mask : kMasks)
        {
            CallProbe& probe = NewProbe("call");
            Schedule(probe, mode, 0.0f);
            m_Manager->Update(mask);
            EXPECT_EQ((mode & mask) != 0 ? 1 : 0, probe.calls) << "mode " << mode << " mask " << mask;
            m_Manager->ClearAll();
        }
}

TEST_F(DelayedCallManagerTest, DueCallsRunInTimeOrderAndEqualTimesInSchedulingOrder)
{
    CallProbe& late = NewProbe("late");
    CallProbe& first = NewProbe("first");
    CallProbe& second = NewProbe("second");
    CallProbe& notDue = NewProbe("notDue");
    Schedule(late, kDelayedCallFrame, 2.0f);
    Schedule(first, kDelayedCallFrame, 1.0f);
    Schedule(second, kDelayedCallFrame, 1.0f);
    Schedule(notDue, kDelayedCallFrame, 3.5f);

    RunFrame(0.999, {kDelayedCallFrame});
    EXPECT_TRUE(gDelayedCallJournal.empty());
    // Due exactly at the current time counts.
    RunFrame(3.0, {kDelayedCallFrame});
    EXPECT_EQ((std::vector<std::string>{"first", "second", "late"}), gDelayedCallJournal);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, TheBaseTimeComesFromTheModeBits)
{
    struct Row
    {
        double fixedStepTime;
        double frameTime;
        bool inFixedStep;
        uint32_t mode;
        double expectedTime;
    };
    const Row kRows[] = {
        {10.0, 12.0, false, kDelayedCallFixedStep, 10.5},
        {10.0, 12.0, false, kDelayedCallFrame, 12.5},
        {10.0, 12.0, false, kDelayedCallFixedStep | kDelayedCallFrame, 10.5},
        {13.0, 12.0, false, kDelayedCallFixedStep | kDelayedCallFrame, 12.5},
        // Neither bit: the current time, which is the fixed-step time during a fixed step.
        {10.0, 12.0, false, kDelayedCallStartup, 12.5},
        {10.0, 12.0, true, kDelayedCallEndOfFrame, 10.5},
    };
    for (const Row& row : kRows)
    {
        m_Clock.Set(row.fixedStepTime, row.frameTime, 5);
        if (row.inFixedStep)
            m_Clock.BeginFixedStep(row.fixedStepTime);
        CallProbe& probe = NewProbe("call");
        Schedule(probe, row.mode, 0.5f);
        ASSERT_EQ(1u, m_Manager->GetCallCount());
        const DelayedCall& call = *m_Manager->GetCalls().begin();
        EXPECT_DOUBLE_EQ(row.expectedTime, call.time) << "mode " << row.mode;
        EXPECT_EQ(-1, call.frame);
        EXPECT_FALSE(call.repeat);
        m_Manager->ClearAll();
    }
}

TEST_F(DelayedCallManagerTest, ACallScheduledDuringAPassWaitsForTheNextPass)
{
    CallProbe& inner = NewProbe("inner");
    CallProbe& outer = NewProbe("outer");
    outer.action = [&](Object*) { Schedule(inner, kDelayedCallFrame, 0.0f); };
    Schedule(outer, kDelayedCallFrame, 0.0f);

    RunFrame(1.0, {kDelayedCallFrame});
    EXPECT_EQ((std::vector<std::string>{"outer"}), gDelayedCallJournal);
    EXPECT_EQ(0, inner.calls);
    // The next pass, in the same frame.
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(1, inner.calls);
}

TEST_F(DelayedCallManagerTest, ANextFrameCallWaitsForTheNextFrameWhateverItsTime)
{
    m_Clock.Set(0.0, 5.0, 10);
    CallProbe& nextFrame = NewProbe("nextFrame");
    CallProbe& seconds = NewProbe("seconds");
    Schedule(nextFrame, kDelayedCallFrame | kDelayedCallNotBeforeNextFrame, -10.0f);
    Schedule(seconds, kDelayedCallFrame, 0.25f);
    EXPECT_EQ(11, m_Manager->GetCalls().begin()->frame);

    // Still frame 10: further passes and later times do not run it.
    m_Manager->Update(kDelayedCallFrame);
    m_Clock.Set(0.0, 100.0, 10);
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(0, nextFrame.calls);
    EXPECT_EQ(1, seconds.calls);

    RunFrame(100.0, {kDelayedCallFrame});
    EXPECT_EQ(1, nextFrame.calls);
}

TEST_F(DelayedCallManagerTest, ALateRepeatingCallRunsOncePerPassAndAdvancesByItsRate)
{
    CallProbe& repeating = NewProbe("repeating");
    Schedule(repeating, kDelayedCallFrame, 1.0f, 0.5f);
    ASSERT_TRUE(m_Manager->GetCalls().begin()->repeat);

    const double kExpectedNextTimes[] = {1.5, 2.0, 2.5};
    m_Clock.Set(0.0, 2.2, 2);
    for (double expected : kExpectedNextTimes)
    {
        m_Manager->Update(kDelayedCallFrame);
        ASSERT_EQ(1u, m_Manager->GetCallCount());
        EXPECT_DOUBLE_EQ(expected, m_Manager->GetCalls().begin()->time);
    }
    EXPECT_EQ(3, repeating.calls);
    // Due at 2.5, now 2.2: nothing more.
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(3, repeating.calls);
    EXPECT_EQ(0, repeating.cleanups);
}

TEST_F(DelayedCallManagerTest, ARepeatingNextFrameCallRunsOncePerFrame)
{
    CallProbe& repeating = NewProbe("repeating");
    Schedule(repeating, kDelayedCallFrame | kDelayedCallNotBeforeNextFrame, 0.0f, 0.01f);
    RunFrame(5.0, {kDelayedCallFrame, kDelayedCallFrame});
    RunFrame(5.0, {kDelayedCallFrame, kDelayedCallFrame});
    EXPECT_EQ(2, repeating.calls);
}

TEST_F(DelayedCallManagerTest, RepeatingCallsBehindEachOtherCatchUpWithinOnePass)
{
    // Each copy goes behind the other call, which the pass has yet to visit, so both run until their
    // due times pass the current time.
    CallProbe& a = NewProbe("A");
    CallProbe& b = NewProbe("B");
    Schedule(a, kDelayedCallFrame, 0.0f, 1.0f);
    Schedule(b, kDelayedCallFrame, 0.5f, 1.0f);
    RunFrame(2.9, {kDelayedCallFrame});
    EXPECT_EQ((std::vector<std::string>{"A", "B", "A", "B", "A", "B"}), gDelayedCallJournal);
}

TEST_F(DelayedCallManagerTest, RepeatingCallsWhoseRateCannotMoveTheirTimeRunOncePerPass)
{
    // At this time a rate of 1 s is lost in the precision of a double: the copies keep the same due
    // time and would otherwise be visited behind each other forever.
    m_Clock.Set(0.0, 1e17, 1);
    CallProbe& a = NewProbe("A");
    CallProbe& b = NewProbe("B");
    Schedule(a, kDelayedCallFrame, 0.0f, 1.0f);
    Schedule(b, kDelayedCallFrame, 0.0f, 1.0f);
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), gDelayedCallJournal);
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(2, a.calls);
    EXPECT_EQ(2, b.calls);
}

TEST_F(DelayedCallManagerTest, TheCleanupOfAOnceCallRunsOnlyWhenTheCallbackAnswersOne)
{
    for (int answer : {1, 0, 2, -1})
    {
        CallProbe& probe = NewProbe("call", answer);
        Schedule(probe, kDelayedCallFrame, 0.0f);
        m_Manager->Update(kDelayedCallFrame);
        EXPECT_EQ(1, probe.calls);
        EXPECT_EQ(answer == 1 ? 1 : 0, probe.cleanups) << "answer " << answer;
        EXPECT_EQ(0u, m_Manager->GetCallCount());
    }
}

TEST_F(DelayedCallManagerTest, CallsOfObjectsThatAreGoneAreDroppedWithTheirCleanup)
{
    TestObject* doomed = NewTestObject<TestObject>();
    CallProbe& ofDoomed = NewProbe("ofDoomed");
    CallProbe& repeatingOfDoomed = NewProbe("repeatingOfDoomed");
    CallProbe& ofNone = NewProbe("ofNone");
    Schedule(ofDoomed, kDelayedCallFrame, 0.0f, 0.0f, doomed);
    Schedule(repeatingOfDoomed, kDelayedCallFrame, 0.0f, 1.0f, doomed);
    CallDelayed(&ProbeCallback, 0, &ofNone, &ProbeCleanup, kDelayedCallFrame, 0.0f, 0.0f);
    Object::DeleteObject(doomed);

    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ((std::vector<std::string>{"cleanup ofDoomed", "cleanup repeatingOfDoomed", "cleanup ofNone"}),
              gDelayedCallJournal);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, CancellingSelectsByObjectCallbackAndMatchFunction)
{
    TestObject* other = NewTestObject<TestObject>();
    CallProbe& a = NewProbe("a");
    CallProbe& b = NewProbe("b");
    CallProbe& otherObject = NewProbe("a");
    CallProbe& otherCallback = NewProbe("a");
    Schedule(a, kDelayedCallFrame, 1.0f);
    Schedule(b, kDelayedCallFrame, 1.0f);
    Schedule(otherObject, kDelayedCallFrame, 1.0f, 0.0f, other);
    CallDelayed(&OtherProbeCallback, m_Object->GetInstanceID(), &otherCallback, &ProbeCleanup,
                kDelayedCallFrame, 1.0f, 0.0f);

    const int id = m_Object->GetInstanceID();
    std::string nameA = "a", nameC = "c";
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &ProbeCallback, &SameProbeName, &nameA));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id, &ProbeCallback, &SameProbeName, &nameC));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id + 2, &ProbeCallback, nullptr, nullptr));

    m_Manager->CancelCallDelayed(id, &ProbeCallback, &SameProbeName, &nameA);
    EXPECT_EQ((std::vector<std::string>{"cleanup a"}), gDelayedCallJournal);
    EXPECT_FALSE(m_Manager->HasDelayedCall(id, &ProbeCallback, &SameProbeName, &nameA));
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &ProbeCallback, nullptr, nullptr));
    EXPECT_EQ(3u, m_Manager->GetCallCount());

    // Without a match function every call of the object with that callback goes.
    m_Manager->CancelCallDelayed(id, &ProbeCallback, nullptr, nullptr);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(0, otherObject.cleanups);
    EXPECT_EQ(0, otherCallback.cleanups);

    RunFrame(1.0, {kDelayedCallFrame});
    EXPECT_EQ(0, a.calls + b.calls);
    EXPECT_EQ(1, otherObject.calls);
    EXPECT_EQ(1, otherCallback.calls);
}

TEST_F(DelayedCallManagerTest, CancelCallDelayed2RemovesEitherCallbackOfTheObject)
{
    TestObject* other = NewTestObject<TestObject>();
    CallProbe& viaA = NewProbe("viaA");
    CallProbe& viaB = NewProbe("viaB");
    CallProbe& ofOther = NewProbe("ofOther");
    const int id = m_Object->GetInstanceID();
    CallDelayed(&ProbeCallback, id, &viaA, &ProbeCleanup, kDelayedCallFrame, 1.0f, 0.0f);
    CallDelayed(&OtherProbeCallback, id, &viaB, &ProbeCleanup, kDelayedCallFrame, 1.0f, 0.0f);
    Schedule(ofOther, kDelayedCallFrame, 1.0f, 0.0f, other);

    m_Manager->CancelCallDelayed2(id, &ProbeCallback, &OtherProbeCallback);
    EXPECT_EQ(1, viaA.cleanups);
    EXPECT_EQ(1, viaB.cleanups);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, CallbacksMayCancelTheCallThePassVisitsNext)
{
    CallProbe& canceller = NewProbe("canceller");
    CallProbe& victim = NewProbe("victim");
    CallProbe& after = NewProbe("after");
    std::string victimName = "victim";
    canceller.action = [&](Object* object)
    { m_Manager->CancelCallDelayed(object->GetInstanceID(), &ProbeCallback, &SameProbeName, &victimName); };
    Schedule(canceller, kDelayedCallFrame, 0.0f);
    Schedule(victim, kDelayedCallFrame, 0.0f);
    Schedule(after, kDelayedCallFrame, 0.0f);

    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ((std::vector<std::string>{"canceller", "cleanup victim", "after"}), gDelayedCallJournal);
    EXPECT_EQ(0, victim.calls);
}

TEST_F(DelayedCallManagerTest, ARepeatingCallbackMayCancelItself)
{
    CallProbe& repeating = NewProbe("repeating");
    std::string name = "repeating";
    repeating.action = [&](Object* object)
    { m_Manager->CancelCallDelayed(object->GetInstanceID(), &ProbeCallback, &SameProbeName, &name); };
    Schedule(repeating, kDelayedCallFrame, 0.0f, 0.25f);
    RunFrame(10.0, {kDelayedCallFrame});
    EXPECT_EQ((std::vector<std::string>{"repeating", "cleanup repeating"}), gDelayedCallJournal);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, CleanupsRunningFromACancelMayScheduleAndCancel)
{
    CallProbe& a = NewProbe("a");
    CallProbe& b = NewProbe("b");
    CallProbe& scheduled = NewProbe("scheduled");
    const int id = m_Object->GetInstanceID();
    // The cleanup of a cancels b and schedules another call while the cancel is under way.
    gCleanupAction = [&]()
    {
        std::string name = "b";
        m_Manager->CancelCallDelayed(id, &OtherProbeCallback, &SameProbeName, &name);
        Schedule(scheduled, kDelayedCallFrame, 0.0f);
    };
    CallDelayed(&ProbeCallback, id, &a, &ProbeCleanupWithAction, kDelayedCallFrame, 1.0f, 0.0f);
    CallDelayed(&OtherProbeCallback, id, &b, &ProbeCleanup, kDelayedCallFrame, 1.0f, 0.0f);

    m_Manager->CancelCallDelayed(id, &ProbeCallback, nullptr, nullptr);
    gCleanupAction = nullptr;
    EXPECT_EQ((std::vector<std::string>{"cleanup a", "cleanup b"}), gDelayedCallJournal);
    ASSERT_EQ(1u, m_Manager->GetCallCount());
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(1, scheduled.calls);
}

TEST_F(DelayedCallManagerTest, ClearAllRunsTheCallsMarkedForItAndEveryCleanup)
{
    TestObject* doomed = NewTestObject<TestObject>();
    CallProbe& marked = NewProbe("marked");
    CallProbe& markedOfDoomed = NewProbe("markedOfDoomed");
    CallProbe& plain = NewProbe("plain");
    CallProbe& spawner = NewProbe("spawner");
    CallProbe& spawned = NewProbe("spawned");
    spawner.action = [&](Object*) { Schedule(spawned, kDelayedCallRunOnClearAll | kDelayedCallFrame, 0.0f); };
    Schedule(plain, kDelayedCallFrame, 1.0f);
    Schedule(marked, kDelayedCallRunOnClearAll | kDelayedCallFrame, 3.0f);
    Schedule(markedOfDoomed, kDelayedCallRunOnClearAll | kDelayedCallFrame, 2.0f, 0.0f, doomed);
    Schedule(spawner, kDelayedCallRunOnClearAll | kDelayedCallFrame, 4.0f);
    Object::DeleteObject(doomed);

    m_Manager->ClearAll();
    // In time order; a call scheduled while clearing is only cleaned up.
    EXPECT_EQ((std::vector<std::string>{"cleanup plain", "cleanup markedOfDoomed", "marked", "cleanup marked",
                                        "spawner", "cleanup spawner", "cleanup spawned"}),
              gDelayedCallJournal);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
    // The manager stays usable.
    CallProbe& later = NewProbe("later");
    Schedule(later, kDelayedCallFrame, 0.0f);
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(1, later.calls);
}

TEST_F(DelayedCallManagerTest, DeletingTheManagerClearsItAndItsSlot)
{
    CallProbe& marked = NewProbe("marked");
    CallProbe& plain = NewProbe("plain");
    Schedule(marked, kDelayedCallRunOnClearAll | kDelayedCallFrame, 1.0f);
    Schedule(plain, kDelayedCallFrame, 2.0f);
    Object::DeleteObject(m_Manager);
    EXPECT_EQ((std::vector<std::string>{"marked", "cleanup marked", "cleanup plain"}), gDelayedCallJournal);
    EXPECT_EQ(nullptr, GetDelayedCallManagerPtr());
}

TEST_F(DelayedCallManagerTest, CallDelayedWithoutAManagerReleasesTheUserData)
{
    Object::DeleteObject(m_Manager);
    CallProbe& probe = NewProbe("call");
    LogCapture capture;
    Schedule(probe, kDelayedCallFrame, 0.0f);
    EXPECT_EQ(1, capture.CountMode(kLogModeError));
    EXPECT_EQ(1, probe.cleanups);
}

// Delayed destruction

TEST_F(DelayedCallManagerTest, DelayedDestructionHappensAtTheFirstFixedOrFramePassThatIsDue)
{
    SetDelayedDestroyFunction(&RecordingDestroy);
    const int id = m_Object->GetInstanceID();
    DestroyObjectDelayed(m_Object, kDestroyAtNextPassDelay);
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &DelayedDestroyCallback, nullptr, nullptr));
    EXPECT_EQ(kDelayedCallDestroyObjectMode, m_Manager->GetCalls().begin()->mode);

    // Neither the start-up nor the end-of-frame pass destroys.
    RunFrame(0.0, {kDelayedCallStartup, kDelayedCallEndOfFrame});
    EXPECT_TRUE(GetObjectIDMap().Contains(id));
    m_Manager->Update(kDelayedCallFixedStep);
    EXPECT_FALSE(GetObjectIDMap().Contains(id));
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{id, false}}), gDestroyRequests);
    EXPECT_EQ(1, TestObjectJournal::Get().destructorCount);
}

TEST_F(DelayedCallManagerTest, DelayedDestructionWaitsForItsDelayInSeconds)
{
    const int id = m_Object->GetInstanceID();
    m_Clock.Set(3.0, 3.0, 1);
    DestroyObjectDelayed(m_Object, 2.0f);
    RunFrame(4.9, {kDelayedCallFrame});
    EXPECT_TRUE(GetObjectIDMap().Contains(id));
    // The default destruction deletes the object.
    RunFrame(5.0, {kDelayedCallFrame});
    EXPECT_FALSE(GetObjectIDMap().Contains(id));
    EXPECT_EQ(1, TestObjectJournal::Get().destructorCount);
}

TEST_F(DelayedCallManagerTest, ADelayedDestructionOfAnObjectDestroyedMeanwhileDoesNothing)
{
    SetDelayedDestroyFunction(&RecordingDestroy);
    DestroyObjectDelayed(m_Object, kDestroyAtNextPassDelay);
    DestroyObjectDelayed(nullptr, kDestroyAtNextPassDelay);
    Object::DeleteObject(m_Object);
    RunFrame(1.0, {kDelayedCallFrame});
    EXPECT_TRUE(gDestroyRequests.empty());
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallManagerTest, ClearingCarriesOutPendingDelayedDestructions)
{
    SetDelayedDestroyFunction(&RecordingDestroy);
    TestObject* second = NewTestObject<TestObject>();
    const int firstID = m_Object->GetInstanceID();
    const int secondID = second->GetInstanceID();
    DestroyObjectDelayed(second, 60.0f);
    DestroyObjectDelayed(m_Object, 30.0f);
    m_Manager->ClearAll();
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{firstID, false}, {secondID, false}}), gDestroyRequests);
    EXPECT_FALSE(GetObjectIDMap().Contains(firstID));
    EXPECT_FALSE(GetObjectIDMap().Contains(secondID));
}

TEST_F(DelayedCallManagerTest, TheDestructionFunctionFallsBackToTheDefault)
{
    DestroyObjectImmediateFunction defaultFunction = GetDelayedDestroyFunction();
    SetDelayedDestroyFunction(&RecordingDestroy);
    EXPECT_EQ(&RecordingDestroy, GetDelayedDestroyFunction());
    SetDelayedDestroyFunction(nullptr);
    EXPECT_EQ(defaultFunction, GetDelayedDestroyFunction());
}

TEST_F(DelayedCallManagerTest, TheBuiltInClockAnswersWhileNoneIsInstalled)
{
    DelayedCallManager::SetTimeSource(nullptr);
    EXPECT_EQ(&DelayedCallManager::GetDefaultTimeSource(), &DelayedCallManager::GetTimeSource());
    DelayedCallManager::SetTimeSource(&m_Clock);
    EXPECT_EQ(&m_Clock, &DelayedCallManager::GetTimeSource());
}
} // namespace
