// The preload manager: the order in which the loading thread takes operations, time-sliced integration
// within the budget of the loading priority (measured on a virtual clock), activation holds, blocking
// waits, operations that stop the loading thread until the main thread finishes them, and stopping.
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Loading/Tests/LoadingTestSupport.h"

namespace
{
class PreloadManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override { TestPreloadOperation::destroyed = 0; }
    void TearDown() override
    {
        manager.StopLoadingThread();
        for (TestPreloadOperation* operation : m_Created)
            operation->Release();
    }

    // A new operation; the test keeps the creator's reference until TearDown.
    TestPreloadOperation* Make(const char* name, int priority = 0)
    {
        TestPreloadOperation* operation = NewTestOperation(name, journal, priority);
        operation->clock = &clock;
        m_Created.push_back(operation);
        return operation;
    }
    // A loading thread that runs and is idle: it takes the next operation at once.
    void StartIdleLoadingThread()
    {
        TestPreloadOperation* gate = QueueGate();
        gate->ReleaseLoadingHalf();
        gate->WaitUntilPerformed();
        ASSERT_TRUE(manager.IntegrateStep(0, 0));
    }
    // Queued with the loading thread held on a first operation until the rest are queued, so that the
    // thread chooses among all of them.
    TestPreloadOperation* QueueGate()
    {
        TestPreloadOperation* gate = Make("gate");
        gate->HoldLoadingHalf();
        manager.QueueOperation(*gate);
        manager.IntegrateStep(0, 0);
        gate->WaitUntilStarted();
        return gate;
    }

    OperationJournal journal;
    VirtualClock clock;
    ScopedClock scopedClock{clock};
    PreloadManager manager;

  private:
    std::vector<TestPreloadOperation*> m_Created;
};

TEST_F(PreloadManagerTest, TheLoadingThreadTakesTheHighestPriorityFirstAndEqualPrioritiesInQueueOrder)
{
    TestPreloadOperation* gate = QueueGate();
    const struct
    {
        const char* name;
        int priority;
    } queued[] = {{"low-a", 0}, {"low-b", 0}, {"high", 5}, {"mid", 2}, {"high-later", 5}, {"low-c", 0}};
    for (const auto& entry : queued)
        manager.QueueOperation(*Make(entry.name, entry.priority));
    gate->ReleaseLoadingHalf();
    manager.WaitForAllOperations();

    const std::vector<std::string> expected = {"gate", "high", "high-later", "mid", "low-a", "low-b", "low-c"};
    EXPECT_EQ(expected, journal.With("perform:")) << "a higher priority overtakes only what is not taken yet";
    EXPECT_EQ(expected, journal.With("finish:")) << "finished in the order taken";
    EXPECT_FALSE(manager.HasPendingWork());
}

struct BudgetCase
{
    int priority;
    uint64_t finishCostMs;
    size_t finishedInOneFrame;
};

TEST_F(PreloadManagerTest, OneFrameIntegratesWithinTheBudgetOfTheLoadingPriority)
{
    // Each finished operation costs finishCostMs of virtual time; a frame keeps stepping while budget
    // remains, so it may overrun by one finish.
    const BudgetCase cases[] = {
        {0, 1, 2},  {1, 1, 4},  {2, 1, 10}, {3, 1, 4},  {4, 1, 50}, {7, 1, 4},
        {-1, 1, 4}, {1, 3, 2},  {1, 5, 1},  {4, 49, 2}, {0, 0, 60},
    };
    for (const BudgetCase& row : cases)
    {
        SCOPED_TRACE("priority " + std::to_string(row.priority) + ", finish cost " + std::to_string(row.finishCostMs));
        TestPreloadOperation* gate = QueueGate();
        std::vector<TestPreloadOperation*> operations;
        for (int i = 0; i < 60; ++i)
        {
            operations.push_back(Make("op"));
            operations.back()->finishCostMs = row.finishCostMs;
            manager.QueueOperation(*operations.back());
        }
        gate->ReleaseLoadingHalf();
        for (TestPreloadOperation* operation : operations)
            operation->WaitUntilPerformed();

        manager.SetLoadingPriority(row.priority);
        manager.IntegratePerFrame();
        size_t done = 0;
        for (TestPreloadOperation* operation : operations)
            done += operation->IsDone() ? 1 : 0;
        EXPECT_EQ(row.finishedInOneFrame, done);
        manager.WaitForAllOperations();
        EXPECT_EQ(row.priority, manager.GetLoadingPriority()) << "the blocking wait restores the priority";
    }
}

TEST_F(PreloadManagerTest, AnOperationHoldingItsActivationHoldsEveryOperationBehindIt)
{
    TestPreloadOperation* held = Make("held");
    held->allowActivation = false;
    TestPreloadOperation* behind = Make("behind");
    manager.QueueOperation(*held);
    manager.QueueOperation(*behind);
    manager.IntegrateStep(0, 0);
    behind->WaitUntilPerformed();

    for (int frame = 0; frame < 3; ++frame)
        manager.IntegratePerFrame();
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone()) << "performed, but behind a held operation";

    held->SetAllowSceneActivation(true);
    manager.IntegratePerFrame();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
}

TEST_F(PreloadManagerTest, AnOperationWhoseLoadingHalfEndsDuringTheStepIsFinishedByALaterStep)
{
    StartIdleLoadingThread();
    TestPreloadOperation* operation = Make("racing");
    operation->HoldLoadingHalf();
    // The integration releases the loading half and returns only once the manager marked it performed.
    operation->integrateHook = [](TestPreloadOperation& self, int) {
        if (self.GetState() == kPreloadOperationQueued)
        {
            self.ReleaseLoadingHalf();
            self.WaitUntilPerformed();
        }
        return true;
    };
    manager.QueueOperation(*operation);
    operation->WaitUntilStarted();

    EXPECT_FALSE(manager.IntegrateStep(0, 4));
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(manager.IntegrateStep(0, 4));
    EXPECT_TRUE(operation->IsDone());
}

TEST_F(PreloadManagerTest, AnOperationThatRequiresCompletionNextFrameFinishesHeldOperationsToo)
{
    TestPreloadOperation* held = Make("held-scene");
    held->allowActivation = false;
    manager.QueueOperation(*held);
    manager.IntegratePerFrame();
    held->WaitUntilPerformed();
    manager.IntegratePerFrame();
    EXPECT_FALSE(held->IsDone());

    TestPreloadOperation* synchronous = Make("synchronous");
    synchronous->requiresCompletion = true;
    manager.QueueOperation(*synchronous);
    manager.IntegratePerFrame();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(synchronous->IsDone());
    EXPECT_EQ((std::vector<std::string>{"held-scene", "synchronous"}), journal.With("finish:"));
}

TEST_F(PreloadManagerTest, AnOperationThatStopsTheLoadingThreadLetsItContinueOnlyAfterItsFinish)
{
    TestPreloadOperation* unload = Make("unload");
    unload->letLoadingContinue = false;
    TestPreloadOperation* next = Make("next");
    // Records whether the next operation's loading half had begun when the first was finished.
    unload->user = next;
    unload->finishHook = [](TestPreloadOperation& self) {
        TestPreloadOperation* other = static_cast<TestPreloadOperation*>(self.user);
        self.name = other->HasStarted() ? "next-had-started" : "next-waiting";
    };
    manager.QueueOperation(*unload);
    manager.QueueOperation(*next);
    manager.WaitForAllOperations();
    EXPECT_EQ("next-waiting", unload->name);
    EXPECT_TRUE(next->IsDone());
}

int gCleanedUp = 0;

TEST_F(PreloadManagerTest, StoppingFinishesWhatTheThreadTookAndAbandonsWhatIsPending)
{
    gCleanedUp = 0;
    TestPreloadOperation* taken = Make("taken");
    taken->HoldLoadingHalf();
    taken->allowActivation = false;
    manager.QueueOperation(*taken);
    manager.IntegrateStep(0, 0);
    taken->WaitUntilStarted();
    std::vector<TestPreloadOperation*> pending = {Make("pending-a"), Make("pending-b")};
    for (TestPreloadOperation* operation : pending)
    {
        operation->SetCompletionCallback([](Object*, void*) {}, [](void*) { ++gCleanedUp; }, nullptr);
        manager.QueueOperation(*operation);
    }

    // The held loading half returns only once the stop has been asked for.
    std::thread releaser([&] {
        while (!manager.IsStopRequested())
            std::this_thread::yield();
        taken->ReleaseLoadingHalf();
    });
    manager.StopLoadingThread();
    releaser.join();

    EXPECT_TRUE(taken->IsDone()) << "taken operations are finished, activation holds ignored";
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_FALSE(manager.HasPendingWork());
    for (TestPreloadOperation* operation : pending)
    {
        EXPECT_EQ(kPreloadOperationQueued, operation->GetState());
        EXPECT_EQ(1, operation->GetRefCount()) << "the manager dropped its reference";
    }
    EXPECT_EQ(2, gCleanedUp) << "abandoned: only the clean-up callback runs";
    EXPECT_EQ((std::vector<std::string>{"taken"}), journal.With("perform:"));

    // The manager is usable again: the next step starts a new loading thread.
    TestPreloadOperation* later = Make("later");
    manager.QueueOperation(*later);
    manager.WaitForAllOperations();
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ((std::vector<std::string>{"taken", "later"}), journal.With("perform:"));
}

TEST_F(PreloadManagerTest, TimingsAreReportedInMillisecondsOfTheInstalledClock)
{
    TestPreloadOperation* operation = Make("timed");
    operation->finishCostMs = 7;
    // Integration costs 3 ms once the loading half is done (earlier calls cost nothing).
    operation->integrateHook = [](TestPreloadOperation& self, int) {
        if (self.GetState() == kPreloadOperationPerformed)
            self.clock->AdvanceMilliseconds(3);
        return true;
    };
    StartIdleLoadingThread();
    manager.QueueOperation(*operation);
    operation->WaitUntilPerformed();
    // The virtual clock did not move while the loading half ran: it takes 0 ms.
    ASSERT_TRUE(manager.IntegrateStep(0, 4));
    ASSERT_EQ(4u, operation->timings.size());
    EXPECT_FLOAT_EQ(0.0f, operation->timings[0]);
    EXPECT_FLOAT_EQ(7.0f, operation->timings[1]);
    EXPECT_FLOAT_EQ(3.0f, operation->timings[2]);
    EXPECT_FLOAT_EQ(10.0f, operation->timings[3]);
}

TEST_F(PreloadManagerTest, AnOperationIsDestroyedWhenTheLastOfItsReferencesGoesInEitherOrder)
{
    for (bool creatorFirst : {true, false})
    {
        SCOPED_TRACE(creatorFirst ? "creator drops first" : "manager drops first");
        TestPreloadOperation::destroyed = 0;
        TestPreloadOperation* operation = NewTestOperation("counted", journal);
        operation->HoldLoadingHalf();
        manager.QueueOperation(*operation);
        EXPECT_EQ(2, operation->GetRefCount());
        manager.IntegrateStep(0, 0);
        operation->WaitUntilStarted();
        if (creatorFirst)
            operation->Release();
        operation->ReleaseLoadingHalf();
        EXPECT_EQ(0, TestPreloadOperation::destroyed.load());
        manager.WaitForAllOperations();
        if (!creatorFirst)
        {
            EXPECT_EQ(0, TestPreloadOperation::destroyed.load());
            operation->Release();
        }
        EXPECT_EQ(1, TestPreloadOperation::destroyed.load());
    }
}
} // namespace
