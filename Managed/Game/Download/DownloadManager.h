#pragma once
// The download manager: brings the game's resource files up to date from its web server. It fetches the
// remote version and the remote file list, keeps an entry for every file that is missing or changed (by
// the local file index's checksum), and downloads them on background threads in two lanes: a batch lane
// working through a priority-sorted batch (every file from a priority level up) and an urgent lane for
// files a script needs now. Listeners hear of every finished file on the main thread; the batch counters
// tell the progress. Main thread, but for the lanes' workers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Managed/Game/Assets/AssetTaskRunner.h"
#include "Managed/Game/Download/DownloadWorkerGroup.h"
#include "Managed/Game/Files/FileList.h"
#include "Managed/Game/Net/WebFetch.h"
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class DownloadManager : public Singleton<DownloadManager>
{
  public:
    using Listener = std::function<void(const std::string& name, const std::string& url, bool success)>;

    static constexpr int32_t kMaxFetchAttempts = 3;
    static constexpr int64_t kRetryDelayMilliseconds = 1000;
    static constexpr size_t kLinesPerFrame = 1001;
    // Configuration keys of the two base URLs, the preference that drops one file, and that file.
    static constexpr const char* kFileBaseKey = "downloadUrl";
    static constexpr const char* kVersionBaseKey = "versionUrl";
    static constexpr const char* kSkipPreferenceKey = "download.skipIntro";
    static constexpr const char* kSkippedFile = "video/intro";

    // Starts both lanes (batch: 2 at a time, 2 attempts; urgent: 2 at a time, 1 attempt).
    void Init();
    // The pump (once a frame): each lane's completed files and progress, then at most one new file per
    // lane; the fetch and parse steps.
    void Update();
    // Stops both lanes (urgent first) and drops the listeners.
    void Shutdown();
    bool IsInitialised() const { return m_Initialised; }
    // Tests: the time-outs of new lanes and the root the files are written under (default: the persistent
    // root).
    void SetTimeouts(const DownloadTimeouts& timeouts) { m_Timeouts = timeouts; }
    void SetDataRoot(std::string root) { m_DataRoot = std::move(root); }

    void FetchVersion();
    void FetchFileList();
    void ParseFileList();
    // Every entry not queued and of at least the level's priority, highest priority handed over first.
    void StartBatch(int32_t level);
    void SetBatchConcurrency(int32_t concurrency);
    void AddPriority(const std::string& name, int32_t delta);
    // Every pending name with the prefix, the asset manager's dependencies of it first.
    void AddPriorityByPrefix(const std::string& prefix, int32_t delta);
    // An entry of the name is pending.
    bool NeedsDownload(const std::string& name) const;
    // Moves the pending entry to the urgent lane; false when there is none of the name.
    bool DownloadNow(const std::string& name);
    uint32_t GetTotalSize() const;
    uint32_t GetSizeFromLevel(int32_t level) const;
    std::vector<std::string> GetPendingNames() const;
    // Listeners are called on the main thread with each finished file; the id removes it again.
    int AddListener(Listener listener);
    void RemoveListener(int id);

    int32_t RemoteVersion() const { return m_RemoteVersion; }
    bool VersionDone() const { return m_VersionDone; }
    bool VersionOk() const { return m_VersionOk; }
    bool ListDone() const { return m_ListDone; }
    bool ListOk() const { return m_ListOk; }
    bool ParseDone() const { return m_ParseDone; }
    bool ParseOk() const { return m_ParseOk; }
    bool HasUpdates() const { return m_HasUpdates; }
    int64_t BytesReceived() const { return m_BytesReceived; }
    int64_t BytesCompleted() const { return m_BytesCompleted; }
    int64_t TotalBytes() const { return m_TotalBytes; }
    int32_t FilesCompleted() const { return m_FilesCompleted; }
    int32_t FileCount() const { return m_FileCount; }
    const DownloadEntry* FindEntry(const std::string& name) const;
    // Files of the batch and of the urgent lane not handed over yet.
    size_t BatchWaiting() const { return m_BatchList.size(); }
    size_t UrgentWaiting() const { return m_UrgentList.size(); }
    DownloadWorkerGroup* BatchLane() { return m_BatchLane.get(); }
    DownloadWorkerGroup* UrgentLane() { return m_UrgentLane.get(); }

    // The URLs the fetches use.
    std::string VersionUrl() const;
    std::string FileListUrl() const;
    std::string FileUrlPrefix() const;

  private:
    friend class Singleton<DownloadManager>;
    DownloadManager() = default;
    ~DownloadManager();

    // A fetch with retries: a wait, then a routine; a failure short of the limit sets `waiting` for
    // another round.
    struct Fetch
    {
        bool active = false;
        int32_t attempts = 0;
        bool waiting = false;
        EngineStopwatch delay;
        std::unique_ptr<FetchRoutine> routine;
    };
    void StepFetch(Fetch& fetch, bool isVersion);
    void StartFetchAttempt(Fetch& fetch, bool isVersion);
    void OnFetchFailed(Fetch& fetch, bool isVersion, const std::string& error);
    void StepParse();
    void Pump(DownloadWorkerGroup& lane, std::vector<std::shared_ptr<DownloadEntry>>& list);
    void OnTaskProgress(int64_t bytes, int32_t batchId);
    void OnTaskCompleted(const std::string& name, bool success);

    bool m_Initialised = false;
    DownloadTimeouts m_Timeouts;
    std::string m_DataRoot;
    int32_t m_RemoteVersion = 0;
    bool m_VersionDone = false, m_VersionOk = false;
    bool m_ListDone = false, m_ListOk = false;
    bool m_ParseDone = false, m_ParseOk = false, m_HasUpdates = false;
    Fetch m_VersionFetch;
    Fetch m_ListFetch;
    std::unique_ptr<std::string> m_FileListData;
    // The running parse: the list's entries and how far they were taken.
    struct Parse
    {
        bool active = false;
        bool finishing = false;
        std::vector<FileListEntry> lines;
        size_t next = 0;
        std::map<std::string, std::shared_ptr<DownloadEntry>> entries;
        bool skip = false;
    };
    std::unique_ptr<Parse> m_Parse;
    std::map<std::string, std::shared_ptr<DownloadEntry>> m_Entries;
    std::vector<std::string> m_AllNames;
    std::unique_ptr<DownloadWorkerGroup> m_BatchLane;
    std::unique_ptr<DownloadWorkerGroup> m_UrgentLane;
    std::vector<std::shared_ptr<DownloadEntry>> m_BatchList;
    std::vector<std::shared_ptr<DownloadEntry>> m_UrgentList;
    int64_t m_BytesReceived = 0, m_BytesCompleted = 0, m_TotalBytes = 0;
    int32_t m_FilesCompleted = 0, m_FileCount = 0;
    int32_t m_CurrentBatch = 0;
    std::vector<std::pair<int, Listener>> m_Listeners;
    int m_NextListenerId = 0;
};
} // namespace VelmoGame
