#pragma once
// One lane of the download manager: a queue of files that two worker threads take, download with
// DownloadTask (exact size, checksum, written beside the target and renamed over it) and hand back. The
// main thread never blocks on a lane: it only tries the lane's lock, and a busy lock defers the lane's
// work to the next frame. Completion and progress callbacks run on the main thread, from Update.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VelmoGame
{
// One remote file that differs from the local copy. The fields a worker reads (name to size) do not change
// while the entry is handed to a lane; the main thread owns the rest.
struct DownloadEntry
{
    std::string name;
    std::string relativePath;
    std::string url;
    // The list's checksum text and size.
    std::string checksum;
    int32_t size = 0;
    int32_t priority = 0;
    bool queued = false;
    int32_t batchId = 0;
    // Written by the worker before it hands the entry back under the lane's lock.
    bool succeeded = false;
};

// A set-and-reset event: waiters pass while it is set.
class ManualResetEvent
{
  public:
    void Set();
    void Reset();
    // Returns once it is set.
    void Wait();

  private:
    std::mutex m_Lock;
    std::condition_variable m_Signal;
    bool m_Set = false;
};

// The time-outs of one file's request (both injectable).
struct DownloadTimeouts
{
    // Connecting and the answer's first byte.
    int requestMs = 5000;
    // No byte for this long ends the transfer.
    int stallMs = 10000;
};

class DownloadTask
{
  public:
    enum State : uint8_t
    {
        kIdle = 0,
        kStarted = 1,
        kPrepared = 2,
        kReceiving = 3,
        kReceived = 4,
        kSucceeded = 5,
        kFailed = 6,
    };
    using Progress = std::function<void(const DownloadEntry& entry, int64_t bytes, int32_t batchId)>;

    void Init(std::shared_ptr<DownloadEntry> entry, int32_t attempts, const std::string& dataRoot,
              const DownloadTimeouts& timeouts);
    void SetProgress(Progress progress) { m_Progress = std::move(progress); }
    // Up to the attempt limit, with no pause between attempts; the entry's succeeded flag is the result.
    void Run(const std::atomic<bool>* cancel);
    void Reset();
    State GetState() const { return m_State; }
    int32_t AttemptCount() const { return m_AttemptCount; }
    static const char* StateName(State state);

  private:
    bool Attempt(const std::atomic<bool>* cancel);

    std::shared_ptr<DownloadEntry> m_Entry;
    std::string m_Path;
    std::vector<uint8_t> m_Buffer;
    int64_t m_Received = 0;
    Progress m_Progress;
    State m_State = kIdle;
    int32_t m_AttemptLimit = 1;
    int32_t m_AttemptCount = 0;
    DownloadTimeouts m_Timeouts;
};

class DownloadWorkerGroup
{
  public:
    static constexpr int32_t kMaxAttempts = 3;
    static constexpr int32_t kMaxWorkers = 2;
    using Progress = std::function<void(int64_t bytes, int32_t batchId)>;
    using Completion = std::function<void(const std::string& name, bool success)>;
    // Records a downloaded file (main thread); its answer becomes the file's success.
    using Recorder = std::function<bool(const DownloadEntry& entry)>;

    // Concurrency is held to 1..2 and attempts to 1..3.
    DownloadWorkerGroup(int32_t concurrency, int32_t attempts, std::string dataRoot,
                        DownloadTimeouts timeouts = DownloadTimeouts());
    ~DownloadWorkerGroup();
    DownloadWorkerGroup(const DownloadWorkerGroup&) = delete;
    DownloadWorkerGroup& operator=(const DownloadWorkerGroup&) = delete;

    void SetProgressCallback(Progress progress) { m_OnProgress = std::move(progress); }
    void SetCompletionCallback(Completion completion) { m_OnCompletion = std::move(completion); }
    void SetRecorder(Recorder recorder) { m_Recorder = std::move(recorder); }

    // Starts the two workers (nothing when they run).
    void Start();
    // Stops cooperatively: the flag and the event wake the workers, a running download is cancelled, the
    // workers are joined.
    void Stop();
    // min(n, 2); zero or less pauses the hand-over of further files.
    void SetConcurrency(int32_t concurrency);
    int32_t Concurrency() const { return m_Concurrency; }
    int32_t Attempts() const { return m_Attempts; }
    int64_t Active() const { return m_Active.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

    // Main thread: queues the entry unless the lock is busy (false) or it is queued already.
    bool TryEnqueue(const std::shared_ptr<DownloadEntry>& entry);
    // Main thread, once a frame: the progress sums and at most one completed file (recorded, then
    // reported), unless the lock is busy.
    void Update();
    // Blocks until a completed file waits for Update, or nothing is queued or running (tests and tools
    // that step frames only when something happened).
    void WaitForCompletion();
    // The same, also returning once nothing is queued and fewer than the concurrency are running (the
    // lane could take another file).
    void WaitForCompletionOrRoom();

  private:
    std::shared_ptr<DownloadEntry> TryDequeue();
    void WorkerLoop();
    void AddProgress(int64_t bytes, int32_t batchId);

    int32_t m_Concurrency;
    int32_t m_Attempts;
    std::string m_DataRoot;
    DownloadTimeouts m_Timeouts;
    std::atomic<bool> m_Running{false};
    // Set by Stop: a running transfer ends.
    std::atomic<bool> m_Cancel{false};
    std::atomic<int64_t> m_Active{0};
    std::mutex m_Lock;
    std::deque<std::shared_ptr<DownloadEntry>> m_Pending;
    std::deque<std::shared_ptr<DownloadEntry>> m_Completed;
    std::map<int32_t, int64_t> m_ProgressSums;
    std::deque<std::unique_ptr<DownloadTask>> m_TaskPool;
    std::vector<std::thread> m_Workers;
    ManualResetEvent m_Work;
    // Signalled under m_Lock when a file completes.
    std::condition_variable m_CompletedSignal;
    Progress m_OnProgress;
    Completion m_OnCompletion;
    Recorder m_Recorder;
};
} // namespace VelmoGame
