#include "Managed/Game/Download/CoroutineDownloader.h"
#include <algorithm>
#include "Managed/Game/Download/DownloadedFile.h"
#include "Managed/Game/Tools/GameTools.h"
#include "Runtime/Logging/LogAssert.h"

namespace VelmoGame
{
EntryDownloadHandler::EntryDownloadHandler(std::vector<uint8_t>* buffer, int32_t size)
    : DownloadHandlerScript(buffer), m_Size(size)
{
}

bool EntryDownloadHandler::ReceiveData(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return false;
    // The listed size is the limit: a body longer than the list says is not taken (nor is one whose
    // announced length differs), and the buffer grows only up to it.
    const int64_t received = m_Received.load(std::memory_order_relaxed);
    if (ContentLength() != m_Size || received + static_cast<int64_t>(length) > m_Size)
        return false;
    if (m_Data.capacity() < static_cast<size_t>(m_Size))
        m_Data.reserve(static_cast<size_t>(m_Size));
    m_Data.insert(m_Data.end(), bytes, bytes + length);
    m_Crc = GameTools::Crc32Update(bytes, length, m_Crc);
    m_Received.store(received + static_cast<int64_t>(length), std::memory_order_release);
    return true;
}

float EntryDownloadHandler::GetProgress() const
{
    const int64_t length = ContentLength();
    return length <= 0 ? 0.0f : static_cast<float>(Received()) / static_cast<float>(length);
}

CoroutineDownloader::CoroutineDownloader(std::string dataRoot) : m_DataRoot(std::move(dataRoot))
{
}

CoroutineDownloader::~CoroutineDownloader()
{
    Shutdown();
}

std::shared_ptr<DownloadEntry> CoroutineDownloader::TryDequeue()
{
    if (m_Pending.empty())
        return nullptr;
    std::shared_ptr<DownloadEntry> entry = std::move(m_Pending.front());
    m_Pending.pop_front();
    return entry;
}

void CoroutineDownloader::Start()
{
    if (!m_Writer.joinable())
    {
        m_Stopping = false;
        m_Writer = std::thread(&CoroutineDownloader::WriterLoop, this);
    }
    if (!m_Started)
    {
        m_Active = 0;
        m_Workers.assign(kWorkers, Worker());
        for (Worker& worker : m_Workers)
            worker.receiveBuffer.resize(kReceiveBufferSize);
        m_Started = true;
    }
}

void CoroutineDownloader::Shutdown()
{
    for (Worker& worker : m_Workers)
        if (worker.request != nullptr)
        {
            worker.request->Abort();
            worker.request->WaitForCompletion();
        }
    m_Workers.clear();
    m_Started = false;
    {
        std::lock_guard<std::mutex> lock(m_WriteLock);
        m_Stopping = true;
    }
    m_WriteSignal.notify_all();
    if (m_Writer.joinable())
        m_Writer.join();
}

void CoroutineDownloader::Update()
{
    for (Worker& worker : m_Workers)
        StepWorker(worker);
    std::shared_ptr<DownloadEntry> done;
    {
        std::unique_lock<std::mutex> lock(m_DoneLock, std::try_to_lock);
        if (!lock.owns_lock() || m_DoneQueue.empty())
            return;
        done = std::move(m_DoneQueue.front());
        m_DoneQueue.pop_front();
        --m_Writing;
    }
    bool success = false;
    if (done->succeeded)
        success = m_Recorder ? m_Recorder(*done) : true;
    done->succeeded = success;
    if (m_OnCompletion)
        m_OnCompletion(done->name, success);
}

void CoroutineDownloader::StepWorker(Worker& worker)
{
    if (worker.entry == nullptr)
    {
        if (m_Active >= m_MaxActive)
            return;
        worker.entry = TryDequeue();
        if (worker.entry == nullptr)
            return;
        ++m_Active;
        worker.attempt = 0;
        worker.waiting = false;
        SendAttempt(worker);
        return;
    }
    if (worker.waiting)
    {
        if (worker.delay.ElapsedMilliseconds() < kRetryDelayMilliseconds)
            return;
        worker.waiting = false;
        SendAttempt(worker);
        return;
    }
    if (worker.request == nullptr)
        return;
    ReportProgress(worker);
    if (!worker.request->IsDone())
        return;
    const bool networkError = worker.request->IsNetworkError() || worker.request->IsHttpError();
    if (networkError)
        WarningString(("Download of " + worker.entry->name + " from " + worker.entry->url + " failed: " +
                       (worker.request->IsNetworkError() ? worker.request->ErrorText()
                                                         : std::to_string(worker.request->ResponseCode())))
                          .c_str());
    const bool checked = !networkError && worker.handler->IsComplete() &&
                         worker.handler->Received() == worker.entry->size &&
                         std::to_string(worker.handler->Crc()) == worker.entry->checksum;
    if (checked)
    {
        FinishEntry(worker, true);
        return;
    }
    // Taken back out of the progress, as the manager's lanes do.
    if (m_OnProgress && worker.reported > 0)
        m_OnProgress(-worker.reported, worker.entry->batchId);
    worker.request.reset();
    worker.handler.reset();
    if (++worker.attempt >= kAttempts)
    {
        FinishEntry(worker, false);
        return;
    }
    worker.waiting = true;
    worker.delay.Restart();
}

void CoroutineDownloader::ReportProgress(Worker& worker)
{
    const int64_t received = worker.handler->Received();
    if (received > worker.reported && m_OnProgress)
        m_OnProgress(received - worker.reported, worker.entry->batchId);
    worker.reported = received;
}

void CoroutineDownloader::SendAttempt(Worker& worker)
{
    const DownloadEntry& entry = *worker.entry;
    worker.handler = std::make_shared<EntryDownloadHandler>(&worker.receiveBuffer, entry.size);
    worker.reported = 0;
    worker.request = VelmoWeb::VelmoWebRequest::Get(entry.url);
    worker.request->SetScriptHandler(worker.handler);
    worker.request->Send();
}

void CoroutineDownloader::FinishEntry(Worker& worker, bool checked)
{
    std::shared_ptr<DownloadEntry> entry = std::move(worker.entry);
    if (checked)
    {
        {
            std::lock_guard<std::mutex> lock(m_WriteLock);
            m_WriteQueue.push_back({entry, std::move(worker.handler->Data())});
        }
        {
            std::lock_guard<std::mutex> lock(m_DoneLock);
            ++m_Writing;
        }
        m_WriteSignal.notify_one();
    }
    else if (m_OnCompletion)
        m_OnCompletion(entry->name, false);
    worker.request.reset();
    worker.handler.reset();
    --m_Active;
}

void CoroutineDownloader::WriterLoop()
{
    for (;;)
    {
        Written written;
        {
            std::unique_lock<std::mutex> lock(m_WriteLock);
            m_WriteSignal.wait(lock, [this] { return m_Stopping || !m_WriteQueue.empty(); });
            if (m_WriteQueue.empty())
                return;
            written = std::move(m_WriteQueue.front());
            m_WriteQueue.pop_front();
        }
        // Beside its place, then renamed over it: a failed write leaves the current copy.
        std::string error;
        const DownloadEntry& entry = *written.entry;
        const bool ok = DownloadedFile::Commit(m_DataRoot + entry.relativePath, written.data.data(),
                                               written.data.size(), entry.size, entry.checksum, &error);
        if (!ok)
            WarningString(("Writing " + entry.name + " failed: " + error).c_str());
        {
            std::lock_guard<std::mutex> lock(m_DoneLock);
            written.entry->succeeded = ok;
            m_DoneQueue.push_back(std::move(written.entry));
        }
        m_DoneSignal.notify_all();
    }
}

void CoroutineDownloader::WaitForActivity()
{
    for (Worker& worker : m_Workers)
        if (worker.request != nullptr && !worker.waiting)
        {
            worker.request->WaitForCompletion();
            return;
        }
    std::unique_lock<std::mutex> lock(m_DoneLock);
    m_DoneSignal.wait(lock, [this] { return !m_DoneQueue.empty() || m_Writing == 0; });
}
} // namespace VelmoGame
