#pragma once
// The steps of loading and unloading game content are tasks that the asset manager's runner steps once a
// frame: in the order they were added, at most a fixed number started at a time (across all runners),
// a run of one group (loads, unloads, the clean-up) finished before the next group's run begins, and no
// more than 2 ms of the engine clock per frame. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

namespace VelmoGame
{
// Whole milliseconds of the engine clock (the installed clock: virtual in tests).
class EngineStopwatch
{
  public:
    void Restart();
    int64_t ElapsedMilliseconds() const;

  private:
    uint64_t m_StartTicks = 0;
};

class AssetTask
{
  public:
    virtual ~AssetTask() = default;

    // Begins the work; false when it cannot begin yet (asked again on a later step).
    virtual bool Start() = 0;
    virtual bool IsDone() = 0;
    // Once, when IsDone first answered true.
    virtual void OnFinished() {}
    // When the runner drops the task; tasks clear their references here.
    virtual void OnRemoved() {}
    // 0 here; loads answer 1, unloads 2, the clean-up 3.
    virtual int32_t Group() const { return 0; }
    // True: stepped only when it is the first task of the runner.
    virtual bool WaitsForPrevious() const { return false; }
    virtual bool IsValid() const { return true; }

    // A running task is asked whether it is done (true when it finished now); a waiting one is started
    // when fewer than the maximum are running.
    bool Step();
    bool IsRunning() const { return m_Running; }
    // Frees the running slot of a task dropped while running.
    void Abandon();

    static int32_t RunningCount() { return s_RunningCount; }
    static int32_t MaxRunning() { return s_MaxRunning; }
    static void SetMaxRunning(int32_t maximum) { s_MaxRunning = maximum; }
    static constexpr int32_t kDefaultMaxRunning = 5;

  private:
    bool m_Running = false;
    static inline int32_t s_RunningCount = 0;
    static inline int32_t s_MaxRunning = kDefaultMaxRunning;
};

// The operations that tasks start and poll (opening a bundle, loading an asset, unloading...); a bundle
// entry keeps at most one of each kind and hands the same object to every task that asks for it.
class ContentOperation
{
  public:
    virtual ~ContentOperation() = default;
    // Starts the work; called once, right after the operation is made.
    virtual void Begin() = 0;
    virtual bool IsDone() = 0;
};

class AssetTaskRunner
{
  public:
    static constexpr int64_t kBudgetMilliseconds = 2;

    AssetTaskRunner() = default;
    ~AssetTaskRunner();
    AssetTaskRunner(const AssetTaskRunner&) = delete;
    AssetTaskRunner& operator=(const AssetTaskRunner&) = delete;

    // Appends the task (a pooled list node is reused when there is one).
    void AddTask(std::shared_ptr<AssetTask> task);
    // One frame's work.
    void Run();
    int32_t Count() const { return m_Count; }
    // More than the budget's whole milliseconds have passed since the run began.
    bool IsOverBudget() const { return m_Stopwatch.ElapsedMilliseconds() > kBudgetMilliseconds; }
    size_t SpareNodes() const { return m_Pool.size(); }

  private:
    struct Node
    {
        std::shared_ptr<AssetTask> task;
        Node* previous = nullptr;
        Node* next = nullptr;
    };
    void Remove(Node* node);

    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
    Node* m_Current = nullptr;
    int32_t m_Count = 0;
    std::vector<Node*> m_Pool;
    EngineStopwatch m_Stopwatch;
};
} // namespace VelmoGame
