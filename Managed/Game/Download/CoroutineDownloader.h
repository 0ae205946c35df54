#pragma once
// A second downloader for the download manager's entries: three workers stepped on the main thread each
// stream one file at a time through a web request with a script download handler, which keeps the
// checksum while the bytes arrive; checked files go to one writer thread that puts them beside their
// place and renames them over it; the main thread then reports one finished file per frame. The writer
// sleeps on a condition and stops (flag, signal, join) at Shutdown.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Managed/Game/Download/DownloadWorkerGroup.h"
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"

namespace VelmoGame
{
// The body of one file: its length must be the listed size (nothing beyond it is taken), the checksum
// register runs over the bytes as they come. Its calls come from the request's thread; the count of bytes
// received may be read from the main thread meanwhile (the downloader reports progress from it there).
class EntryDownloadHandler : public VelmoWeb::DownloadHandlerScript
{
  public:
    EntryDownloadHandler(std::vector<uint8_t>* buffer, int32_t size);

    bool ReceiveData(const uint8_t* bytes, size_t length) override;
    void ReceiveContentLength(int64_t length) override
    {
        m_ContentLength.store(length, std::memory_order_release);
    }
    void CompleteContent() override { m_Complete = true; }
    float GetProgress() const override;

    int64_t ContentLength() const { return m_ContentLength.load(std::memory_order_acquire); }
    int64_t Received() const { return m_Received.load(std::memory_order_acquire); }
    bool IsComplete() const { return m_Complete; }
    uint32_t Crc() const { return m_Crc; }
    std::vector<uint8_t>& Data() { return m_Data; }

  private:
    int32_t m_Size;
    std::atomic<int64_t> m_ContentLength{-1};
    std::atomic<int64_t> m_Received{0};
    bool m_Complete = false;
    uint32_t m_Crc = 0xFFFFFFFFu;
    std::vector<uint8_t> m_Data;
};

class CoroutineDownloader
{
  public:
    static constexpr int kAttempts = 3;
    static constexpr int kWorkers = 3;
    static constexpr size_t kReceiveBufferSize = 65536;
    static constexpr int64_t kRetryDelayMilliseconds = 1000;
    using Progress = std::function<void(int64_t bytes, int32_t batchId)>;
    using Completion = std::function<void(const std::string& name, bool success)>;
    using Recorder = DownloadWorkerGroup::Recorder;

    explicit CoroutineDownloader(std::string dataRoot);
    ~CoroutineDownloader();
    CoroutineDownloader(const CoroutineDownloader&) = delete;
    CoroutineDownloader& operator=(const CoroutineDownloader&) = delete;

    void Enqueue(std::shared_ptr<DownloadEntry> entry) { m_Pending.push_back(std::move(entry)); }
    size_t PendingCount() const { return m_Pending.size(); }
    bool IsFull() const { return static_cast<int32_t>(m_Pending.size()) >= m_MaxActive; }
    std::shared_ptr<DownloadEntry> TryDequeue();
    void SetMaxActive(int32_t maximum) { m_MaxActive = maximum; }
    int32_t Active() const { return m_Active; }
    void SetProgressCallback(Progress progress) { m_OnProgress = std::move(progress); }
    void SetCompletionCallback(Completion completion) { m_OnCompletion = std::move(completion); }
    const Completion& GetCompletionCallback() const { return m_OnCompletion; }
    // Records a written file (main thread); its answer becomes the file's success.
    void SetRecorder(Recorder recorder) { m_Recorder = std::move(recorder); }

    // Starts the writer thread and the workers.
    void Start();
    // One frame: each worker's step, then at most one finished file reported.
    void Update();
    // Stops the writer (flag, signal, join); running requests are aborted.
    void Shutdown();
    // Blocks until a running request is done or a written file waits for Update (tests and tools that
    // step frames only when something happened); at once when neither can happen.
    void WaitForActivity();

  private:
    struct Worker
    {
        std::shared_ptr<DownloadEntry> entry;
        std::shared_ptr<VelmoWeb::VelmoWebRequest> request;
        std::shared_ptr<EntryDownloadHandler> handler;
        // The worker's own receive buffer: its handler runs on the request's thread, beside the others'.
        std::vector<uint8_t> receiveBuffer;
        // Bytes of the running attempt already reported as progress.
        int64_t reported = 0;
        int attempt = 0;
        bool waiting = false;
        EngineStopwatch delay;
    };
    void StepWorker(Worker& worker);
    void SendAttempt(Worker& worker);
    void FinishEntry(Worker& worker, bool checked);
    void WriterLoop();

    void ReportProgress(Worker& worker);

    std::string m_DataRoot;
    std::deque<std::shared_ptr<DownloadEntry>> m_Pending;
    int32_t m_Active = 0;
    int32_t m_MaxActive = kWorkers;
    std::vector<Worker> m_Workers;
    bool m_Started = false;
    Progress m_OnProgress;
    Completion m_OnCompletion;
    Recorder m_Recorder;

    // The write queue (entries with their checked bytes) and the done queue, each under its lock.
    struct Written
    {
        std::shared_ptr<DownloadEntry> entry;
        std::vector<uint8_t> data;
    };
    std::mutex m_WriteLock;
    std::condition_variable m_WriteSignal;
    std::deque<Written> m_WriteQueue;
    bool m_Stopping = false;
    std::mutex m_DoneLock;
    std::condition_variable m_DoneSignal;
    std::deque<std::shared_ptr<DownloadEntry>> m_DoneQueue;
    // Entries handed to the writer and not yet reported.
    int32_t m_Writing = 0;
    std::thread m_Writer;
};
} // namespace VelmoGame
