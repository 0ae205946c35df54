// The asset task runner on a virtual engine clock: order, the running limit, group boundaries, tasks that
// wait for all before them, invalid first tasks, the per-frame budget and the node pool.
#include <gtest/gtest.h>
#include <algorithm>
#include <utility>
#include <memory>
#include <string>
#include <vector>
#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
using VelmoGame::AssetTask;
using VelmoGame::AssetTaskRunner;

// A task whose answers the test sets; it writes what happens to it into a shared journal.
class ScriptedTask : public AssetTask
{
  public:
    ScriptedTask(std::string name, std::vector<std::string>& journal, int32_t group = 1)
        : m_Name(std::move(name)), m_Journal(journal), m_Group(group)
    {
    }
    bool Start() override
    {
        m_Journal.push_back("start " + m_Name);
        if (clock != nullptr)
            clock->AdvanceMilliseconds(startCostMs);
        return canStart;
    }
    bool IsDone() override { return done; }
    void OnFinished() override { m_Journal.push_back("finish " + m_Name); }
    void OnRemoved() override { m_Journal.push_back("remove " + m_Name); }
    int32_t Group() const override { return m_Group; }
    bool WaitsForPrevious() const override { return waits; }
    bool IsValid() const override { return valid; }

    bool canStart = true;
    bool done = false;
    bool waits = false;
    bool valid = true;
    VirtualClock* clock = nullptr;
    uint64_t startCostMs = 0;

  private:
    std::string m_Name;
    std::vector<std::string>& m_Journal;
    int32_t m_Group;
};

class AssetTaskRunnerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(AssetTask::RunningCount(), 0);
        AssetTask::SetMaxRunning(AssetTask::kDefaultMaxRunning);
    }
    void TearDown() override
    {
        m_Runner.reset();
        EXPECT_EQ(AssetTask::RunningCount(), 0) << "a dropped runner gives its running slots back";
        AssetTask::SetMaxRunning(AssetTask::kDefaultMaxRunning);
    }
    std::shared_ptr<ScriptedTask> Add(const std::string& name, int32_t group = 1)
    {
        auto task = std::make_shared<ScriptedTask>(name, m_Journal, group);
        m_Runner->AddTask(task);
        return task;
    }
    std::vector<std::string> TakeJournal() { return std::exchange(m_Journal, {}); }

    VirtualClock m_Clock;
    ScopedClock m_UseClock{m_Clock};
    std::vector<std::string> m_Journal;
    std::unique_ptr<AssetTaskRunner> m_Runner = std::make_unique<AssetTaskRunner>();
};

TEST_F(AssetTaskRunnerTest, AtMostTheMaximumRunAtOnce)
{
    std::vector<std::shared_ptr<ScriptedTask>> tasks;
    for (int i = 1; i <= 7; ++i)
        tasks.push_back(Add("t" + std::to_string(i)));
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"start t1", "start t2", "start t3", "start t4", "start t5"}));
    EXPECT_EQ(AssetTask::RunningCount(), 5);

    m_Runner->Run();
    EXPECT_TRUE(TakeJournal().empty()) << "nobody finished: the sixth and seventh wait";

    tasks[1]->done = true;
    tasks[3]->done = true;
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"finish t2", "remove t2", "finish t4", "remove t4",
                                                       "start t6", "start t7"}));
    EXPECT_EQ(m_Runner->Count(), 5);
    EXPECT_EQ(AssetTask::RunningCount(), 5);

    // A smaller maximum holds new starts back until enough finished.
    AssetTask::SetMaxRunning(2);
    for (const auto& task : tasks)
        task->done = true;
    Add("t8");
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"finish t1", "remove t1", "finish t3", "remove t3",
                                                       "finish t5", "remove t5", "finish t6", "remove t6",
                                                       "finish t7", "remove t7", "start t8"}));
}

TEST_F(AssetTaskRunnerTest, TasksThatCannotStartAreRetriedAndHoldNobodyBack)
{
    auto first = Add("a");
    first->canStart = false;
    auto second = Add("b");
    m_Runner->Run();
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"start a", "start b", "start a"}));
    EXPECT_EQ(AssetTask::RunningCount(), 1);
    first->canStart = true;
    second->done = true;
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"start a", "finish b", "remove b"}));
}

TEST_F(AssetTaskRunnerTest, GroupBoundariesAndWaitingTasks)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> groups;
        int waiting; // index of a task that waits for all before it, or -1
        // What the first run starts while every task stays unfinished.
        std::vector<std::string> firstRun;
    } cases[] = {
        {"one group", {1, 1, 1}, -1, {"start t0", "start t1", "start t2"}},
        {"loads before an unload", {1, 1, 2}, -1, {"start t0", "start t1"}},
        {"an unload before loads", {2, 1, 1}, -1, {"start t0"}},
        {"a lower group after a higher one", {3, 1}, -1, {"start t0"}},
        {"clean-up behind a load", {1, 3}, 1, {"start t0"}},
        {"clean-up first goes ahead with its group", {3, 3}, 0, {"start t0", "start t1"}},
        {"waiting task of the same group", {1, 1, 1}, 1, {"start t0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Runner = std::make_unique<AssetTaskRunner>();
        std::vector<std::shared_ptr<ScriptedTask>> tasks;
        for (size_t i = 0; i < c.groups.size(); ++i)
        {
            tasks.push_back(Add("t" + std::to_string(i), c.groups[i]));
            tasks.back()->waits = static_cast<int>(i) == c.waiting;
        }
        m_Runner->Run();
        EXPECT_EQ(TakeJournal(), c.firstRun);
        // Finishing everything started: the tasks behind the boundary become first and go ahead, one run of
        // a group at a time, until the list is empty.
        for (int frame = 0; frame < 10 && m_Runner->Count() > 0; ++frame)
        {
            for (const auto& task : tasks)
                task->done = task->IsRunning();
            m_Runner->Run();
        }
        EXPECT_EQ(m_Runner->Count(), 0);
        std::vector<std::string> finished;
        for (const std::string& line : TakeJournal())
            if (line.rfind("finish", 0) == 0)
                finished.push_back(line);
        std::vector<std::string> order;
        for (size_t i = c.firstRun.size(); i < tasks.size(); ++i)
            order.push_back("finish t" + std::to_string(i));
        ASSERT_GE(finished.size(), order.size());
        EXPECT_TRUE(std::equal(order.begin(), order.end(), finished.end() - static_cast<long>(order.size())))
            << "tasks behind the boundary finish last, in order";
        m_Runner.reset();
    }
}

TEST_F(AssetTaskRunnerTest, GroupTwoWaitsUntilBothLoadsAreRemoved)
{
    auto load1 = Add("load1", 1);
    auto load2 = Add("load2", 1);
    auto unload = Add("unload", 2);
    m_Runner->Run();
    load1->done = true;
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"start load1", "start load2", "finish load1", "remove load1"}));
    load2->done = true;
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"finish load2", "remove load2", "start unload"}));
}

TEST_F(AssetTaskRunnerTest, InvalidFirstTasksAreDroppedUnstartedOrWhileRunning)
{
    auto stale = Add("stale");
    stale->valid = false;
    auto running = Add("running");
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"remove stale", "start running"}));
    EXPECT_EQ(AssetTask::RunningCount(), 1);
    // A running task that becomes invalid is dropped and its slot is free again.
    running->valid = false;
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"remove running"}));
    EXPECT_EQ(AssetTask::RunningCount(), 0);
    EXPECT_EQ(m_Runner->Count(), 0);
}

TEST_F(AssetTaskRunnerTest, BudgetOfTwoMillisecondsAFrame)
{
    struct Case
    {
        uint64_t firstCostMs;
        std::vector<std::string> firstRun;
    } cases[] = {
        {0, {"start a", "start b", "start c"}},
        {2, {"start a", "start b", "start c"}}, // exactly 2 ms is within the budget
        {3, {"start a"}},                       // past it: no other task is visited this frame
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstCostMs);
        m_Runner = std::make_unique<AssetTaskRunner>();
        auto a = Add("a");
        a->clock = &m_Clock;
        a->startCostMs = c.firstCostMs;
        Add("b");
        Add("c");
        m_Runner->Run();
        EXPECT_EQ(TakeJournal(), c.firstRun);
        m_Runner->Run();
        EXPECT_EQ(m_Runner->Count(), 3);
        EXPECT_EQ(AssetTask::RunningCount(), 3) << "the next frame goes on";
        TakeJournal();
        m_Runner.reset();
    }
    // Budgets of slow tasks add up within a frame: 1 ms each, the fourth visit is past 2 ms.
    m_Runner = std::make_unique<AssetTaskRunner>();
    for (const char* name : {"p", "q", "r", "s"})
    {
        auto task = Add(name);
        task->clock = &m_Clock;
        task->startCostMs = 1;
    }
    m_Runner->Run();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"start p", "start q", "start r"}));
}

TEST_F(AssetTaskRunnerTest, ListNodesAreReused)
{
    std::vector<std::shared_ptr<ScriptedTask>> tasks;
    for (int i = 0; i < 3; ++i)
    {
        tasks.push_back(Add("t" + std::to_string(i)));
        tasks.back()->done = true;
    }
    EXPECT_EQ(m_Runner->SpareNodes(), 0u);
    m_Runner->Run();
    m_Runner->Run();
    EXPECT_EQ(m_Runner->Count(), 0);
    EXPECT_EQ(m_Runner->SpareNodes(), 3u);
    for (const auto& task : tasks)
        EXPECT_EQ(task.use_count(), 1) << "the runner keeps no reference to a removed task";
    Add("u");
    Add("v");
    EXPECT_EQ(m_Runner->SpareNodes(), 1u);
    EXPECT_EQ(m_Runner->Count(), 2);
}
} // namespace
