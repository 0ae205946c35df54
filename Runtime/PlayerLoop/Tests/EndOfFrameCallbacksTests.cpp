#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/PlayerLoop/EndOfFrameCallbacks.h"

namespace
{
// Records the drain it ran in (and its label) and deletes itself.
class RecordingCallback final : public EndOfFrameCallback
{
  public:
    RecordingCallback(std::vector<int>& log, int label, std::vector<unsigned>* drains = nullptr)
        : m_Log(log), m_Label(label), m_Drains(drains)
    {
    }

    void Run() override
    {
        m_Log.push_back(m_Label);
        if (m_Drains != nullptr)
            m_Drains->push_back(GetEndOfFrameDrainCount());
        if (onRun)
            onRun();
        delete this;
    }

    void (*onRun)() = nullptr;

  private:
    std::vector<int>& m_Log;
    int m_Label;
    std::vector<unsigned>* m_Drains;
};

class EndOfFrameCallbacksTest : public ::testing::Test
{
  protected:
    // Nothing left over from earlier tests.
    void SetUp() override
    {
        DrainEndOfFrameCallbacks();
        DrainEndOfFrameCallbacks();
    }
};

TEST_F(EndOfFrameCallbacksTest, FlagZeroRunsAtTheNextDrainAndFlagOneAtTheSecond)
{
    std::vector<int> log;
    std::vector<unsigned> drains;
    const unsigned start = GetEndOfFrameDrainCount();
    ExecuteAtEndOfFrame(new RecordingCallback(log, 1, &drains), 1);
    ExecuteAtEndOfFrame(new RecordingCallback(log, 0, &drains), 0);
    ExecuteAtEndOfFrame(new RecordingCallback(log, 10, &drains), 0);
    ExecuteAtEndOfFrame(nullptr, 0);

    DrainEndOfFrameCallbacks();
    // In the order queued.
    EXPECT_EQ((std::vector<int>{0, 10}), log);
    DrainEndOfFrameCallbacks();
    EXPECT_EQ((std::vector<int>{0, 10, 1}), log);
    EXPECT_EQ((std::vector<unsigned>{start + 1, start + 1, start + 2}), drains);
    DrainEndOfFrameCallbacks();
    EXPECT_EQ(3u, log.size());
}

// Work queued by a running callback waits for a later drain.
TEST_F(EndOfFrameCallbacksTest, CallbacksQueuedDuringADrainWaitForTheNextOne)
{
    static std::vector<int> log;
    log.clear();
    auto* first = new RecordingCallback(log, 1);
    first->onRun = [] { ExecuteAtEndOfFrame(new RecordingCallback(log, 2), 0); };
    ExecuteAtEndOfFrame(first, 0);
    DrainEndOfFrameCallbacks();
    EXPECT_EQ(std::vector<int>{1}, log);
    DrainEndOfFrameCallbacks();
    EXPECT_EQ((std::vector<int>{1, 2}), log);
}

// Queued from four threads while the main thread drains: every callback runs exactly once, and never
// before the drain its flag asks for.
class CountingCallback final : public EndOfFrameCallback
{
  public:
    CountingCallback(std::atomic<int>& runs, unsigned earliestDrain, std::atomic<int>& early)
        : m_Runs(runs), m_EarliestDrain(earliestDrain), m_Early(early)
    {
    }

    void Run() override
    {
        m_Runs.fetch_add(1);
        if (static_cast<int>(GetEndOfFrameDrainCount() - m_EarliestDrain) < 0)
            m_Early.fetch_add(1);
        delete this;
    }

  private:
    std::atomic<int>& m_Runs;
    unsigned m_EarliestDrain;
    std::atomic<int>& m_Early;
};

TEST_F(EndOfFrameCallbacksTest, TenThousandCallbacksFromFourThreadsRunOnceEach)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2500;
    std::vector<std::atomic<int>> runs(kThreads * kPerThread);
    std::atomic<int> early{0};
    std::atomic<int> queued{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                const int flag = i & 1;
                // Drains that began before this point do not count.
                const unsigned earliest = GetEndOfFrameDrainCount() + 1 + flag;
                ExecuteAtEndOfFrame(new CountingCallback(runs[t * kPerThread + i], earliest, early), flag);
                queued.fetch_add(1);
            }
        });
    }
    while (queued.load() < kThreads * kPerThread)
        DrainEndOfFrameCallbacks();
    for (std::thread& thread : threads)
        thread.join();
    // Every record is due by the second drain after the last push.
    DrainEndOfFrameCallbacks();
    DrainEndOfFrameCallbacks();

    int missing = 0;
    int repeated = 0;
    for (const std::atomic<int>& count : runs)
    {
        missing += count.load() == 0;
        repeated += count.load() > 1;
    }
    EXPECT_EQ(0, missing);
    EXPECT_EQ(0, repeated);
    EXPECT_EQ(0, early.load());
}
} // namespace
