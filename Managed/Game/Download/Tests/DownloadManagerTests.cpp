// The download manager against the game's content server (Data/Demo/Server/content_server.py, Python's
// http.server) on loopback: the version, the list and the files; wrong lengths, wrong checksums, 404,
// truncated, stalled and silent bodies; attempts per lane, batch order by priority, the urgent lane, the
// counters and their rollback, listener calls on the main thread, and a failed file keeping the old copy.
// Checksums are zlib's crc32 (the list's form: the register without its final inversion). Frames are
// stepped when a lane reports a completed file, never after a wait for time.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include "Managed/Game/Assets/AssetOperations.h"
#include "Managed/Game/Assets/BundleEntry.h"
#include "Managed/Game/Download/CoroutineDownloader.h"
#include "Managed/Game/Download/DownloadManager.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/LocalSettings.h"
#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"
#include "Modules/VelmoWebRequest/Tests/WebServerProcess.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/Clock.h"

using namespace VelmoGame;
namespace fs = std::filesystem;

namespace
{
// The content server as a child process (the web request tests' server runner).
class ContentServerProcess
{
  public:
    bool Start(const std::string& root)
    {
        return m_Process.Start(std::string(VELMO_SOURCE_DIR_FALLBACK) + "/Data/Demo/Server/content_server.py",
                               root);
    }
    std::string Base() const { return m_Process.Url(""); }

  private:
    WebServerProcess m_Process;
};

std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u + seed * 40503u) >> 11);
    return bytes;
}

// The list's checksum by zlib: crc32 without the final inversion, in decimal.
std::string ListChecksum(const std::string& bytes)
{
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return std::to_string(static_cast<uint32_t>(crc ^ 0xFFFFFFFFu));
}

struct ServedFile
{
    std::string name;
    std::string path;
    std::string bytes;
    int32_t priority;
    // A fault of the content server, or empty.
    std::string fault;
};

class DownloadManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ::signal(SIGPIPE, SIG_IGN);
        m_Folder = fs::temp_directory_path() / ("download-manager-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "server" / "files");
        fs::create_directories(m_Folder / "data" / "StreamingAssets");
        fs::create_directories(m_Folder / "Persistent");
        StoragePaths::SetDataPath((m_Folder / "data").string());
        StoragePaths::SetPersistentPath((m_Folder / "Persistent").string());
        LocalFileIndex::ResetInstance();
        LocalFileIndex::Instance().OpenDatabase();
        DownloadManager::ResetInstance();
        ASSERT_TRUE(m_Server.Start((m_Folder / "server").string()));
        GameConfig::Set(DownloadManager::kFileBaseKey, m_Server.Base());
        GameConfig::Set(DownloadManager::kVersionBaseKey, m_Server.Base());
        manager = &DownloadManager::Instance();
        manager->SetTimeouts(DownloadTimeouts{2000, 300});
    }

    void TearDown() override
    {
        DownloadManager::ResetInstance();
        LocalFileIndex::ResetInstance();
        GameConfig::Clear();
        StoragePaths::SetDataPath("");
        StoragePaths::SetPersistentPath("");
        fs::remove_all(m_Folder);
    }

    void WriteText(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The server's version, list (by hand: name|path|size|checksum|priority, bzip2) and files.
    void Serve(int version, const std::vector<ServedFile>& files, const std::string& extraLines = "")
    {
        WriteText(m_Folder / "server" / "version.txt", std::to_string(version));
        std::string list;
        std::string faults = "{";
        for (const ServedFile& file : files)
        {
            WriteText(m_Folder / "server" / "files" / file.path, file.bytes);
            list += file.name + "|" + file.path + "|" + std::to_string(file.bytes.size()) + "|" +
                    ListChecksum(file.bytes) + "|" + std::to_string(file.priority) + "\n";
            if (!file.fault.empty())
                faults += std::string(faults.size() > 1 ? ", " : "") + "\"" + file.path + "\": \"" +
                          file.fault + "\"";
        }
        list += extraLines;
        WriteText(m_Folder / "server" / "faults.json", faults + "}");
        const std::vector<uint8_t> compressed =
            ZipArchiveHelpers::CompressBytes(reinterpret_cast<const uint8_t*>(list.data()), list.size());
        WriteText(m_Folder / "server" / "files" / ("filelist-" + std::to_string(version) + ".bz2"),
                  std::string(compressed.begin(), compressed.end()));
    }

    // Frames (1 s of the virtual clock each) until the condition holds (a condition that never holds is
    // ended by the test's time limit). A frame waits for nothing but a lane's report of a completed file;
    // fetches are polled, as the game's frames poll them.
    template <class Condition> bool RunFrames(Condition condition)
    {
        for (;;)
        {
            if (condition())
                return true;
            std::this_thread::yield();
            clock.AdvanceMilliseconds(1000);
            manager->Update();
            if (manager->IsInitialised())
            {
                // Only when a lane has something to report is another frame needed.
                manager->UrgentLane()->WaitForCompletion();
                manager->BatchLane()->WaitForCompletion();
            }
        }
    }

    // Version, list and parse, as the start-up states drive them.
    void FetchAndParse(int expectedVersion)
    {
        manager->FetchVersion();
        ASSERT_TRUE(RunFrames([this] { return manager->VersionDone(); }));
        ASSERT_TRUE(manager->VersionOk());
        EXPECT_EQ(expectedVersion, manager->RemoteVersion());
        manager->FetchFileList();
        ASSERT_TRUE(RunFrames([this] { return manager->ListDone(); }));
        ASSERT_TRUE(manager->ListOk());
        manager->ParseFileList();
        ASSERT_TRUE(RunFrames([this] { return manager->ParseDone(); }));
        ASSERT_TRUE(manager->ParseOk());
    }

    int Hits(const std::string& path)
    {
        VelmoWeb::WwwRequest request(m_Server.Base() + "/_hits/" + path);
        request.WaitForCompletion();
        return std::stoi(request.Text());
    }

    fs::path m_Folder;
    ContentServerProcess m_Server;
    VirtualClock clock;
    ScopedClock m_ScopedClock{clock};
    DownloadManager* manager = nullptr;
};

TEST_F(DownloadManagerTest,
       ABatchDownloadsChangedFilesByPriorityRecordsThemAndTellsTheListenerOnTheMainThread)
{
    const std::vector<ServedFile> files = {
        {"bundles/base", "bundles/base", Bytes(300000, 1), 5, ""},
        {"bundles/heroes", "bundles/heroes", Bytes(1000, 2), 9, ""},
        {"scripts/main", "scripts/main.zip", Bytes(70000, 3), 1, ""},
        {"current", "current.bin", Bytes(10, 4), 9, ""},
    };
    // A duplicate name (the first line wins), a line of four fields.
    Serve(7, files, "bundles/heroes|other|1|1|1\nbroken|a|1|1\n");
    // The local index holds "current" with the listed checksum: not downloaded.
    ASSERT_TRUE(LocalFileIndex::Instance().Record("current", "current.bin", ListChecksum(files[3].bytes), 1));
    manager->Init();
    FetchAndParse(7);
    EXPECT_TRUE(manager->HasUpdates());
    EXPECT_EQ((std::vector<std::string>{"bundles/base", "bundles/heroes", "scripts/main"}),
              manager->GetPendingNames());
    EXPECT_EQ(371000u, manager->GetTotalSize());
    EXPECT_EQ(301000u, manager->GetSizeFromLevel(5));

    std::vector<std::string> calls;
    const std::thread::id mainThread = std::this_thread::get_id();
    manager->AddListener(
        [&](const std::string& name, const std::string& url, bool success)
        {
            EXPECT_EQ(mainThread, std::this_thread::get_id());
            EXPECT_EQ(m_Server.Base() + "/files/" + manager->FindEntry(name)->relativePath, url);
            calls.push_back(name + (success ? " ok" : " failed"));
        });
    // One at a time: the order of hand-over is the order of completion.
    manager->SetBatchConcurrency(1);
    manager->StartBatch(0);
    EXPECT_EQ(3, manager->FileCount());
    EXPECT_EQ(371000, manager->TotalBytes());
    ASSERT_TRUE(RunFrames([this] { return manager->FilesCompleted() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"bundles/heroes ok", "bundles/base ok", "scripts/main ok"}), calls);
    EXPECT_EQ(371000, manager->BytesReceived());
    EXPECT_EQ(371000, manager->BytesCompleted());
    EXPECT_FALSE(manager->NeedsDownload("bundles/base")) << "a downloaded file leaves the entries";
    for (size_t i = 0; i < 3; ++i)
    {
        const fs::path written = m_Folder / "Persistent" / files[i].path;
        EXPECT_EQ(files[i].bytes, ReadText(written)) << files[i].name;
        EXPECT_EQ(written.string(), LocalFileIndex::Instance().Resolve(files[i].name));
        EXPECT_EQ(ListChecksum(files[i].bytes),
                  LocalFileIndex::Instance().GetChecksum(files[i].name).value_or(""));
        EXPECT_EQ(1, Hits(files[i].path));
    }
    EXPECT_EQ(0, Hits("current.bin"));
}

struct FaultCase
{
    const char* fault;
    bool urgent;
    int attempts;
};

TEST_F(DownloadManagerTest, AFileThatFailsIsTriedPerItsLaneKeepsTheOldCopyStaysPendingAndRollsBackItsBytes)
{
    const FaultCase cases[] = {
        {"wrong-length", false, 2}, {"truncate", false, 2}, {"corrupt", false, 2}, {"404", false, 2},
        {"corrupt", true, 1},       {"stall", true, 1},     {"silent", true, 1},
    };
    std::vector<ServedFile> files = {{"good", "good.bin", Bytes(5000, 9), 0, ""}};
    for (size_t i = 0; i < std::size(cases); ++i)
        files.push_back({"bad" + std::to_string(i), "bad" + std::to_string(i) + ".bin", Bytes(40000, 10 + i),
                         static_cast<int32_t>(i), cases[i].fault});
    Serve(3, files);
    // Old copies of the failing files.
    for (size_t i = 1; i < files.size(); ++i)
        WriteText(m_Folder / "Persistent" / files[i].path, "old copy");
    manager->Init();
    FetchAndParse(3);
    std::map<std::string, bool> results;
    manager->AddListener([&](const std::string& name, const std::string&, bool success)
                         { results[name] = success; });
    LogCapture capture;
    manager->StartBatch(0);
    EXPECT_EQ(8, manager->FileCount());
    // Taken out of the batch list (they keep the batch's id and count).
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].urgent)
            EXPECT_TRUE(manager->DownloadNow(files[i + 1].name));
    ASSERT_TRUE(RunFrames([&] { return results.size() == files.size(); }));
    EXPECT_TRUE(results["good"]);
    EXPECT_EQ(5000, manager->BytesReceived()) << "the failed files' bytes were taken back out";
    EXPECT_EQ(8, manager->FilesCompleted());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].fault) + (cases[i].urgent ? " urgent" : " batch"));
        const ServedFile& file = files[i + 1];
        EXPECT_FALSE(results[file.name]);
        EXPECT_EQ(cases[i].attempts, Hits(file.path));
        EXPECT_EQ("old copy", ReadText(m_Folder / "Persistent" / file.path));
        EXPECT_FALSE(fs::exists(m_Folder / "Persistent" / (file.path + ".download")));
        ASSERT_TRUE(manager->NeedsDownload(file.name));
        EXPECT_FALSE(manager->FindEntry(file.name)->queued);
    }
    EXPECT_GE(capture.CountType(kLogTypeWarning), 9) << capture.Messages();
}

TEST_F(DownloadManagerTest, DownloadNowMovesAFileToTheUrgentLaneWhichWorksWhileTheBatchIsPaused)
{
    Serve(1, {{"a", "a.bin", Bytes(100, 1), 1, ""}, {"b", "b.bin", Bytes(200, 2), 2, ""}});
    manager->Init();
    FetchAndParse(1);
    EXPECT_FALSE(manager->DownloadNow("unknown"));
    manager->StartBatch(100);
    EXPECT_EQ(0, manager->FileCount()) << "a level above every priority leaves the batch empty";
    EXPECT_EQ(0, manager->TotalBytes());
    manager->StartBatch(0);
    manager->SetBatchConcurrency(0);
    std::vector<std::string> calls;
    manager->AddListener([&](const std::string& name, const std::string&, bool) { calls.push_back(name); });
    EXPECT_TRUE(manager->DownloadNow("a"));
    ASSERT_TRUE(RunFrames([&] { return !calls.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"a"}, calls);
    EXPECT_EQ(0, Hits("b.bin")) << "the paused batch handed nothing over";
    EXPECT_TRUE(manager->NeedsDownload("b"));
    manager->SetBatchConcurrency(2);
    ASSERT_TRUE(RunFrames([&] { return calls.size() == 2; }));
    EXPECT_EQ(Bytes(200, 2), ReadText(m_Folder / "Persistent" / "b.bin"));
    EXPECT_EQ(2, manager->FilesCompleted()) << "the urgent file keeps its batch id";
}

TEST_F(DownloadManagerTest, AVersionThatCannotBeFetchedIsTriedThreeTimesAndAnEmptyListFailsTheListFetch)
{
    manager->Init();
    LogCapture capture;
    manager->FetchVersion();
    ASSERT_TRUE(RunFrames([this] { return manager->VersionDone(); }));
    EXPECT_FALSE(manager->VersionOk());
    EXPECT_EQ(3, capture.Count("Version fetch failed")) << capture.Messages();

    WriteText(m_Folder / "server" / "version.txt", "12");
    const std::vector<uint8_t> empty = ZipArchiveHelpers::CompressBytes(nullptr, 0);
    WriteText(m_Folder / "server" / "files" / "filelist-12.bz2", std::string(empty.begin(), empty.end()));
    manager->FetchVersion();
    ASSERT_TRUE(RunFrames([this] { return manager->VersionDone(); }));
    EXPECT_EQ(12, manager->RemoteVersion());
    manager->FetchFileList();
    ASSERT_TRUE(RunFrames([this] { return manager->ListDone(); }));
    EXPECT_FALSE(manager->ListOk());
    EXPECT_EQ(3, capture.Count("the file list is empty or damaged")) << capture.Messages();
    manager->ParseFileList();
    EXPECT_TRUE(manager->ParseDone());
    EXPECT_FALSE(manager->ParseOk()) << "no list data";
}

TEST_F(DownloadManagerTest, ABundlesFetchOperationEndsWithItsFileAndTheWaitTaskEndsAfterFiveSecondsRegardless)
{
    Serve(2,
          {{"bundles/x", "bundles/x", Bytes(64, 1), 0, ""}, {"bundles/y", "bundles/y", Bytes(64, 2), 0, ""}});
    manager->Init();
    FetchAndParse(2);
    BundleEntry entry("bundles/x", false);
    BundleEntry other("bundles/other", false);
    std::shared_ptr<BundleFetchOp> operation = entry.GetOrCreateFetchOperation();
    EXPECT_EQ(operation, entry.GetOrCreateFetchOperation()) << "one per entry";
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(other.GetOrCreateFetchOperation()->IsDone()) << "nothing pending of that name: done at once";
    ASSERT_TRUE(RunFrames([&] { return operation->IsDone(); }));
    EXPECT_FALSE(manager->NeedsDownload("bundles/x"));

    // No frame runs: the file of "bundles/y" is never handed over, and the wait ends on the clock.
    BundleEntry waiting("bundles/y", false);
    BundleFetchWaitTask task(waiting);
    ASSERT_TRUE(task.Start());
    EXPECT_FALSE(task.IsDone());
    clock.AdvanceMilliseconds(4999);
    EXPECT_FALSE(task.IsDone());
    clock.AdvanceMilliseconds(1);
    EXPECT_TRUE(task.IsDone());
    EXPECT_FALSE(waiting.IsReady());
    task.OnFinished();
    EXPECT_TRUE(waiting.IsReady());
    task.OnRemoved();
}

TEST_F(DownloadManagerTest, AShutdownDuringAStalledTransferStopsTheWorkersCooperatively)
{
    manager->SetTimeouts(DownloadTimeouts{5000, 60000});
    Serve(4, {{"slow", "slow.bin", Bytes(100000, 1), 0, "stall"}});
    manager->Init();
    FetchAndParse(4);
    EXPECT_TRUE(manager->DownloadNow("slow"));
    manager->Update();
    while (Hits("slow.bin") == 0)
        std::this_thread::yield();
    manager->Shutdown();
    EXPECT_EQ(0, manager->UrgentLane()->Active());
    EXPECT_FALSE(fs::exists(m_Folder / "Persistent" / "slow.bin"));
}
} // namespace

namespace
{
std::shared_ptr<DownloadEntry> EntryOf(const std::string& base, const ServedFile& file)
{
    auto entry = std::make_shared<DownloadEntry>();
    entry->name = file.name;
    entry->relativePath = file.path;
    entry->url = base + "/files/" + file.path;
    entry->checksum = ListChecksum(file.bytes);
    entry->size = static_cast<int32_t>(file.bytes.size());
    return entry;
}

TEST_F(DownloadManagerTest, TheCoroutineDownloaderChecksWhileStreamingWritesOnItsThreadAndRetriesThreeTimes)
{
    const std::vector<ServedFile> files = {
        {"big", "big.bin", Bytes(200000, 1), 0, ""},
        {"small", "dir/small.bin", Bytes(100, 2), 0, ""},
        {"corrupt", "corrupt.bin", Bytes(5000, 3), 0, "corrupt"},
        {"long", "long.bin", Bytes(5000, 4), 0, "wrong-length"},
    };
    Serve(1, files);
    WriteText(m_Folder / "Persistent" / "corrupt.bin", "old copy");
    CoroutineDownloader downloader((m_Folder / "Persistent").string() + "/");
    std::map<std::string, bool> results;
    int64_t progress = 0;
    downloader.SetCompletionCallback([&](const std::string& name, bool success)
                                     { EXPECT_TRUE(results.emplace(name, success).second) << name; });
    downloader.SetProgressCallback([&](int64_t bytes, int32_t) { progress += bytes; });
    downloader.SetRecorder(
        [](const DownloadEntry& entry)
        { return LocalFileIndex::Instance().Record(entry.name, entry.relativePath, entry.checksum, 1); });
    for (const ServedFile& file : files)
        downloader.Enqueue(EntryOf(m_Server.Base(), file));
    downloader.Start();
    LogCapture capture;
    while (results.size() < files.size())
    {
        clock.AdvanceMilliseconds(1000);
        downloader.Update();
        downloader.WaitForActivity();
    }
    EXPECT_EQ(
        (std::map<std::string, bool>{{"big", true}, {"small", true}, {"corrupt", false}, {"long", false}}),
        results);
    EXPECT_EQ(files[0].bytes, ReadText(m_Folder / "Persistent" / "big.bin"));
    EXPECT_EQ(files[1].bytes, ReadText(m_Folder / "Persistent" / "dir" / "small.bin"));
    EXPECT_EQ("old copy", ReadText(m_Folder / "Persistent" / "corrupt.bin"));
    EXPECT_EQ(3, Hits("corrupt.bin"));
    EXPECT_EQ(3, Hits("long.bin"));
    EXPECT_EQ(200100, progress) << "failed attempts take their bytes back";
    EXPECT_EQ(3, capture.Count("long.bin")) << "a network error is logged; a checksum mismatch is silent";
    downloader.Shutdown();
}

TEST_F(DownloadManagerTest, TheCoroutineDownloaderWithAMaximumOfZeroKeepsEveryWorkerWaiting)
{
    Serve(1, {{"a", "a.bin", Bytes(10, 1), 0, ""}});
    CoroutineDownloader downloader((m_Folder / "Persistent").string() + "/");
    downloader.SetMaxActive(0);
    downloader.Enqueue(EntryOf(m_Server.Base(), {"a", "a.bin", Bytes(10, 1), 0, ""}));
    EXPECT_TRUE(downloader.IsFull());
    downloader.Start();
    for (int frame = 0; frame < 5; ++frame)
        downloader.Update();
    EXPECT_EQ(1u, downloader.PendingCount());
    EXPECT_EQ(0, downloader.Active());
    EXPECT_EQ(0, Hits("a.bin"));
    downloader.Shutdown();
}
} // namespace
