#include "Managed/Game/Download/DownloadManager.h"
#include <algorithm>
#include <charconv>
#include <chrono>
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Files/FileList.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/Net/WebFetch.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/LocalSettings.h"
#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include "Runtime/Logging/LogAssert.h"

namespace VelmoGame
{
DownloadManager::~DownloadManager()
{
    Shutdown();
}

void DownloadManager::Init()
{
    LogString("Download manager starting");
    const std::string root = m_DataRoot.empty() ? StoragePaths::PersistentRoot() : m_DataRoot;
    m_BatchLane = std::make_unique<DownloadWorkerGroup>(2, 2, root, m_Timeouts);
    m_BatchLane->SetProgressCallback([this](int64_t bytes, int32_t batchId)
                                     { OnTaskProgress(bytes, batchId); });
    m_UrgentLane = std::make_unique<DownloadWorkerGroup>(4, 1, root, m_Timeouts);
    for (DownloadWorkerGroup* lane : {m_BatchLane.get(), m_UrgentLane.get()})
    {
        lane->SetCompletionCallback([this](const std::string& name, bool success)
                                    { OnTaskCompleted(name, success); });
        // A checked file is remembered by the local file index, which then resolves the name to it.
        lane->SetRecorder(
            [](const DownloadEntry& entry)
            { return LocalFileIndex::Instance().Record(entry.name, entry.relativePath, entry.checksum, 1); });
        lane->Start();
    }
    m_Initialised = true;
    LogString("Download manager started");
}

void DownloadManager::Shutdown()
{
    if (!m_Initialised)
        return;
    m_UrgentLane->Stop();
    m_BatchLane->Stop();
    m_Listeners.clear();
    m_VersionFetch = Fetch();
    m_ListFetch = Fetch();
    m_Initialised = false;
}

void DownloadManager::Update()
{
    StepFetch(m_VersionFetch, true);
    StepFetch(m_ListFetch, false);
    StepParse();
    if (!m_Initialised)
        return;
    Pump(*m_UrgentLane, m_UrgentList);
    Pump(*m_BatchLane, m_BatchList);
}

void DownloadManager::Pump(DownloadWorkerGroup& lane, std::vector<std::shared_ptr<DownloadEntry>>& list)
{
    lane.Update();
    if (list.empty() || lane.Active() >= lane.Concurrency())
        return;
    std::shared_ptr<DownloadEntry> entry = list.back();
    if (lane.TryEnqueue(entry))
    {
        entry->queued = true;
        list.pop_back();
    }
}

std::string DownloadManager::VersionUrl() const
{
    const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    char stamp[32];
    const auto written = std::to_chars(stamp, stamp + sizeof(stamp), now);
    return GameConfig::GetString(kVersionBaseKey, "") + "/version.txt?t=" + std::string(stamp, written.ptr);
}

std::string DownloadManager::FileListUrl() const
{
    return FileUrlPrefix() + "filelist-" + std::to_string(m_RemoteVersion) + ".bz2";
}

std::string DownloadManager::FileUrlPrefix() const
{
    return GameConfig::GetString(kFileBaseKey, "") + "/files/";
}

void DownloadManager::FetchVersion()
{
    m_VersionFetch = Fetch();
    m_VersionFetch.active = true;
    m_VersionDone = m_VersionOk = false;
    // The first attempt waits the delay too, as later ones do.
    m_VersionFetch.delay.Restart();
}

void DownloadManager::FetchFileList()
{
    m_ListFetch = Fetch();
    m_ListFetch.active = true;
    m_FileListData.reset();
    m_ListDone = m_ListOk = false;
    m_ListFetch.delay.Restart();
}

void DownloadManager::StepFetch(Fetch& fetch, bool isVersion)
{
    if (!fetch.active)
        return;
    if (fetch.routine == nullptr)
    {
        if (fetch.delay.ElapsedMilliseconds() < kRetryDelayMilliseconds)
            return;
        fetch.waiting = false;
        StartFetchAttempt(fetch, isVersion);
    }
    if (fetch.routine->Step())
        return;
    // Finished: its callbacks ran; a failure short of the limit asked for another attempt after the delay.
    fetch.routine.reset();
    if (!fetch.waiting)
        fetch.active = false;
}

void DownloadManager::StartFetchAttempt(Fetch& fetch, bool isVersion)
{
    const std::string url = isVersion ? VersionUrl() : FileListUrl();
    LogString(("Fetching " + url).c_str());
    if (isVersion)
        fetch.routine = WebFetch::Get(
            url,
            [this](const std::string& bytes)
            {
                m_VersionDone = true;
                LogString(("Remote version: " + bytes).c_str());
                int32_t value = 0;
                const char* end = bytes.data() + bytes.size();
                const auto parsed = std::from_chars(bytes.data(), end, value);
                m_VersionOk = parsed.ec == std::errc() && parsed.ptr == end && !bytes.empty();
                if (m_VersionOk)
                    m_RemoteVersion = value;
            },
            [this, &fetch](const std::string& error) { OnFetchFailed(fetch, true, error); });
    else
        fetch.routine = WebFetch::Get(
            url,
            [this, &fetch](const std::string& bytes)
            {
                std::optional<std::vector<uint8_t>> list = ZipArchiveHelpers::DecompressBzip2(
                    reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                if (!list.has_value() || list->empty())
                {
                    OnFetchFailed(fetch, false, "the file list is empty or damaged");
                    return;
                }
                m_FileListData = std::make_unique<std::string>(list->begin(), list->end());
                m_ListDone = m_ListOk = true;
            },
            [this, &fetch](const std::string& error) { OnFetchFailed(fetch, false, error); });
}

void DownloadManager::OnFetchFailed(Fetch& fetch, bool isVersion, const std::string& error)
{
    WarningString(((isVersion ? "Version fetch failed: " : "File list fetch failed: ") + error).c_str());
    if (++fetch.attempts >= kMaxFetchAttempts)
    {
        (isVersion ? m_VersionDone : m_ListDone) = true;
        (isVersion ? m_VersionOk : m_ListOk) = false;
        return;
    }
    fetch.waiting = true;
    fetch.delay.Restart();
}

void DownloadManager::ParseFileList()
{
    m_ParseDone = m_ParseOk = m_HasUpdates = false;
    m_Parse.reset();
    if (m_FileListData == nullptr)
    {
        m_ParseDone = true;
        return;
    }
    m_Parse = std::make_unique<Parse>();
    m_Parse->active = true;
    m_Parse->lines = FileList::ParseText(*m_FileListData);
    m_Parse->skip = LocalSettings::Instance().GetBool(kSkipPreferenceKey, false);
}

void DownloadManager::StepParse()
{
    if (m_Parse == nullptr)
        return;
    Parse& parse = *m_Parse;
    if (parse.finishing)
    {
        m_Entries = std::move(parse.entries);
        m_AllNames.clear();
        for (const auto& [name, entry] : m_Entries)
            m_AllNames.push_back(name);
        m_ParseDone = m_ParseOk = true;
        m_HasUpdates = !m_Entries.empty();
        m_Parse.reset();
        return;
    }
    const std::string prefix = FileUrlPrefix();
    LocalFileIndex& index = LocalFileIndex::Instance();
    const size_t end = std::min(parse.lines.size(), parse.next + kLinesPerFrame);
    for (; parse.next < end; ++parse.next)
    {
        FileListEntry& line = parse.lines[parse.next];
        const std::optional<std::string> stored = index.GetChecksum(line.name);
        if (stored.has_value() && *stored == line.checksum)
            continue;
        if (parse.skip && line.name == kSkippedFile)
            continue;
        if (parse.entries.count(line.name) != 0)
            continue;
        auto entry = std::make_shared<DownloadEntry>();
        entry->name = line.name;
        entry->relativePath = line.relativePath;
        entry->url = prefix + line.relativePath;
        entry->checksum = line.checksum;
        entry->size = line.size;
        entry->priority = line.priority;
        parse.entries.emplace(line.name, std::move(entry));
    }
    // The entries are taken over one frame after the last line.
    if (parse.next >= parse.lines.size())
        parse.finishing = true;
}

void DownloadManager::StartBatch(int32_t level)
{
    ++m_CurrentBatch;
    m_BytesReceived = m_BytesCompleted = m_TotalBytes = 0;
    m_FilesCompleted = m_FileCount = 0;
    m_BatchList.clear();
    for (const auto& [name, entry] : m_Entries)
    {
        if (entry->queued || entry->priority < level)
            continue;
        ++m_FileCount;
        m_TotalBytes += entry->size;
        entry->batchId = m_CurrentBatch;
        m_BatchList.push_back(entry);
    }
    // The pump takes from the end: the highest priority goes first.
    std::stable_sort(m_BatchList.begin(), m_BatchList.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
}

void DownloadManager::SetBatchConcurrency(int32_t concurrency)
{
    if (m_BatchLane != nullptr)
        m_BatchLane->SetConcurrency(concurrency);
}

void DownloadManager::AddPriority(const std::string& name, int32_t delta)
{
    if (auto found = m_Entries.find(name); found != m_Entries.end())
        found->second->priority += delta;
}

void DownloadManager::AddPriorityByPrefix(const std::string& prefix, int32_t delta)
{
    for (const std::string& name : m_AllNames)
    {
        if (name.compare(0, prefix.size(), prefix) != 0 || m_Entries.count(name) == 0)
            continue;
        if (const std::vector<std::string>* dependencies = AssetManager::Instance().GetDependencies(name))
            for (const std::string& dependency : *dependencies)
                AddPriority(dependency, delta);
        AddPriority(name, delta);
    }
}

bool DownloadManager::NeedsDownload(const std::string& name) const
{
    return m_Entries.count(name) != 0;
}

bool DownloadManager::DownloadNow(const std::string& name)
{
    const auto found = m_Entries.find(name);
    if (found == m_Entries.end())
        return false;
    const std::shared_ptr<DownloadEntry>& entry = found->second;
    if (entry->queued)
        return true;
    m_BatchList.erase(std::remove(m_BatchList.begin(), m_BatchList.end(), entry), m_BatchList.end());
    if (std::find(m_UrgentList.begin(), m_UrgentList.end(), entry) == m_UrgentList.end())
        m_UrgentList.push_back(entry);
    return true;
}

uint32_t DownloadManager::GetTotalSize() const
{
    uint32_t total = 0;
    for (const auto& [name, entry] : m_Entries)
        total += static_cast<uint32_t>(entry->size);
    return total;
}

uint32_t DownloadManager::GetSizeFromLevel(int32_t level) const
{
    uint32_t total = 0;
    for (const auto& [name, entry] : m_Entries)
        if (entry->priority >= level)
            total += static_cast<uint32_t>(entry->size);
    return total;
}

std::vector<std::string> DownloadManager::GetPendingNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_Entries)
        names.push_back(name);
    return names;
}

const DownloadEntry* DownloadManager::FindEntry(const std::string& name) const
{
    const auto found = m_Entries.find(name);
    return found != m_Entries.end() ? found->second.get() : nullptr;
}

int DownloadManager::AddListener(Listener listener)
{
    m_Listeners.emplace_back(++m_NextListenerId, std::move(listener));
    return m_NextListenerId;
}

void DownloadManager::RemoveListener(int id)
{
    m_Listeners.erase(std::remove_if(m_Listeners.begin(), m_Listeners.end(),
                                     [id](const auto& listener) { return listener.first == id; }),
                      m_Listeners.end());
}

void DownloadManager::OnTaskProgress(int64_t bytes, int32_t batchId)
{
    if (batchId == m_CurrentBatch)
        m_BytesReceived += bytes;
}

void DownloadManager::OnTaskCompleted(const std::string& name, bool success)
{
    const auto found = m_Entries.find(name);
    if (found == m_Entries.end())
        return;
    const std::shared_ptr<DownloadEntry> entry = found->second;
    entry->queued = false;
    if (entry->batchId == m_CurrentBatch)
    {
        ++m_FilesCompleted;
        m_BytesCompleted += entry->size;
    }
    // A copy: a listener may remove itself (or others) while it is called.
    const std::vector<std::pair<int, Listener>> listeners = m_Listeners;
    for (const auto& [id, listener] : listeners)
        listener(name, entry->url, success);
    if (success)
        m_Entries.erase(name);
}
} // namespace VelmoGame
