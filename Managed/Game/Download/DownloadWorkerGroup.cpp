#include "Managed/Game/Download/DownloadWorkerGroup.h"
#include <algorithm>
#include <cstring>
#include <exception>
#include "Managed/Game/Download/DownloadedFile.h"
#include "Platform/Http/HttpClient.h"
#include "Runtime/Logging/LogAssert.h"

namespace VelmoGame
{
void ManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Set = true;
    }
    m_Signal.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Set = false;
}

void ManualResetEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Signal.wait(lock, [this] { return m_Set; });
}

void DownloadTask::Init(std::shared_ptr<DownloadEntry> entry, int32_t attempts, const std::string& dataRoot,
                        const DownloadTimeouts& timeouts)
{
    m_Path = dataRoot + entry->relativePath;
    m_Entry = std::move(entry);
    m_State = kIdle;
    m_AttemptLimit = attempts;
    m_AttemptCount = 0;
    m_Timeouts = timeouts;
}

void DownloadTask::Reset()
{
    m_Entry.reset();
    m_Path.clear();
    m_Progress = nullptr;
    m_State = kIdle;
    // The buffer keeps its capacity for the next file of the lane.
    m_Buffer.clear();
    m_Received = 0;
}

const char* DownloadTask::StateName(State state)
{
    static const char* const names[] = {"idle",     "started",   "prepared", "receiving",
                                        "received", "succeeded", "failed"};
    return state <= kFailed ? names[state] : "unknown";
}

void DownloadTask::Run(const std::atomic<bool>* cancel)
{
    bool succeeded = false;
    m_AttemptCount = 0;
    while (m_AttemptCount < m_AttemptLimit)
    {
        ++m_AttemptCount;
        if (Attempt(cancel))
        {
            succeeded = true;
            break;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            break;
    }
    m_Entry->succeeded = succeeded;
}

bool DownloadTask::Attempt(const std::atomic<bool>* cancel)
{
    const DownloadEntry& entry = *m_Entry;
    std::string why;
    // The current copy stays until a complete, checked body replaces it.
    m_State = kStarted;
    m_State = kPrepared;
    m_Received = 0;
    m_Buffer.clear();
    bool accepted = false;
    try
    {
        VelmoHttp::HttpRequest request;
        request.url = entry.url;
        request.connectTimeoutMs = m_Timeouts.requestMs;
        request.firstByteTimeoutMs = m_Timeouts.requestMs;
        request.stallTimeoutMs = m_Timeouts.stallMs;
        int64_t announced = -1;
        long status = 0;
        const VelmoHttp::HttpResponse response = VelmoHttp::HttpClient::Perform(
            request, cancel,
            [&](const char* bytes, size_t length)
            {
                if (!accepted || m_Received + static_cast<int64_t>(length) > entry.size)
                    return false;
                std::memcpy(m_Buffer.data() + m_Received, bytes, length);
                m_Received += static_cast<int64_t>(length);
                if (m_Progress)
                    m_Progress(entry, static_cast<int64_t>(length), entry.batchId);
                return true;
            },
            [&](long answeredStatus, int64_t contentLength)
            {
                status = answeredStatus;
                announced = contentLength;
                // The buffer is made only for a body of exactly the listed size.
                accepted =
                    answeredStatus == 200 && DownloadedFile::AcceptsLength(contentLength, entry.size, &why);
                if (accepted)
                {
                    m_Buffer.resize(static_cast<size_t>(entry.size));
                    m_State = kReceiving;
                }
                else if (answeredStatus != 200)
                    why = "the server answered " + std::to_string(answeredStatus);
            });
        (void)announced;
        (void)status;
        if (accepted && response.failure == VelmoHttp::HttpFailure::kNone && m_Received == entry.size)
        {
            m_State = kReceived;
            if (DownloadedFile::Commit(m_Path, m_Buffer.data(), m_Buffer.size(), entry.size, entry.checksum,
                                       &why))
            {
                m_State = kSucceeded;
                return true;
            }
        }
        else if (why.empty())
            why = response.failure != VelmoHttp::HttpFailure::kNone
                      ? response.failureText
                      : "the body ended after " + std::to_string(m_Received) + " of " +
                            std::to_string(entry.size) + " bytes";
    }
    catch (const std::exception& exception)
    {
        why = exception.what();
    }
    WarningString(
        ("Download of " + entry.name + " from " + entry.url + " failed (" + StateName(m_State) + "): " + why)
            .c_str());
    // The bytes of the failed attempt come back out of the batch's progress.
    if (m_Progress && m_Received > 0)
        m_Progress(entry, -m_Received, entry.batchId);
    m_Received = 0;
    m_State = kFailed;
    return false;
}

DownloadWorkerGroup::DownloadWorkerGroup(int32_t concurrency, int32_t attempts, std::string dataRoot,
                                         DownloadTimeouts timeouts)
    : m_Concurrency(std::min(std::max(1, concurrency), kMaxWorkers)),
      m_Attempts(std::min(std::max(1, attempts), kMaxAttempts)), m_DataRoot(std::move(dataRoot)),
      m_Timeouts(timeouts)
{
    m_Running.store(true, std::memory_order_release);
}

DownloadWorkerGroup::~DownloadWorkerGroup()
{
    Stop();
}

void DownloadWorkerGroup::Start()
{
    m_Running.store(true, std::memory_order_release);
    m_Cancel.store(false, std::memory_order_release);
    if (!m_Workers.empty())
        return;
    for (int i = 0; i < kMaxWorkers; ++i)
        m_Workers.emplace_back(&DownloadWorkerGroup::WorkerLoop, this);
}

void DownloadWorkerGroup::Stop()
{
    m_Running.store(false, std::memory_order_release);
    m_Cancel.store(true, std::memory_order_release);
    m_Work.Set();
    for (std::thread& worker : m_Workers)
        worker.join();
    m_Workers.clear();
    m_Concurrency = 0;
}

void DownloadWorkerGroup::SetConcurrency(int32_t concurrency)
{
    m_Concurrency = std::min(concurrency, kMaxWorkers);
}

bool DownloadWorkerGroup::TryEnqueue(const std::shared_ptr<DownloadEntry>& entry)
{
    std::unique_lock<std::mutex> lock(m_Lock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (std::find(m_Pending.begin(), m_Pending.end(), entry) == m_Pending.end())
        m_Pending.push_back(entry);
    m_Work.Set();
    return true;
}

std::shared_ptr<DownloadEntry> DownloadWorkerGroup::TryDequeue()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::shared_ptr<DownloadEntry> entry;
    if (!m_Pending.empty())
    {
        entry = std::move(m_Pending.front());
        m_Pending.pop_front();
        // Counted with the hand-over, so a waiter never sees the file neither queued nor running.
        m_Active.fetch_add(1, std::memory_order_acq_rel);
    }
    if (m_Pending.empty())
        m_Work.Reset();
    if (entry != nullptr)
        m_CompletedSignal.notify_all();
    return entry;
}

void DownloadWorkerGroup::AddProgress(int64_t bytes, int32_t batchId)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ProgressSums[batchId] += bytes;
}

void DownloadWorkerGroup::WorkerLoop()
{
    while (m_Running.load(std::memory_order_acquire))
    {
        std::shared_ptr<DownloadEntry> entry = TryDequeue();
        if (entry == nullptr)
        {
            m_Work.Wait();
            continue;
        }
        std::unique_ptr<DownloadTask> task;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (!m_TaskPool.empty())
            {
                task = std::move(m_TaskPool.front());
                m_TaskPool.pop_front();
            }
        }
        if (task == nullptr)
            task = std::make_unique<DownloadTask>();
        try
        {
            task->Init(entry, m_Attempts, m_DataRoot, m_Timeouts);
            task->SetProgress([this](const DownloadEntry&, int64_t bytes, int32_t batchId)
                              { AddProgress(bytes, batchId); });
            task->Run(&m_Cancel);
        }
        catch (const std::exception& exception)
        {
            entry->succeeded = false;
            WarningString(("Download of " + entry->name + " failed: " + exception.what()).c_str());
        }
        task->Reset();
        {
            // The active slot is freed whatever happened to the download.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_TaskPool.push_back(std::move(task));
            m_Completed.push_back(std::move(entry));
            m_Active.fetch_sub(1, std::memory_order_acq_rel);
        }
        m_CompletedSignal.notify_all();
    }
}

void DownloadWorkerGroup::WaitForCompletionOrRoom()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_CompletedSignal.wait(
        lock,
        [this] { return !m_Completed.empty() || (m_Pending.empty() && m_Active.load() < m_Concurrency); });
}

void DownloadWorkerGroup::WaitForCompletion()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_CompletedSignal.wait(lock, [this]
                           { return !m_Completed.empty() || (m_Pending.empty() && m_Active.load() == 0); });
}

void DownloadWorkerGroup::Update()
{
    std::map<int32_t, int64_t> progress;
    std::shared_ptr<DownloadEntry> completed;
    {
        std::unique_lock<std::mutex> lock(m_Lock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        if (!m_ProgressSums.empty() && m_OnProgress)
            progress.swap(m_ProgressSums);
        if (!m_Completed.empty())
        {
            completed = std::move(m_Completed.front());
            m_Completed.pop_front();
        }
    }
    for (const auto& [batchId, bytes] : progress)
        m_OnProgress(bytes, batchId);
    if (completed == nullptr)
        return;
    bool success = completed->succeeded;
    if (success && m_Recorder)
        success = m_Recorder(*completed);
    completed->succeeded = success;
    if (m_OnCompletion)
        m_OnCompletion(completed->name, success);
}
} // namespace VelmoGame
