// Game content, in the same run.
// Asset loads: 1,000 text assets of one writer-made bundle (the game's header text before its data), the
// bundle opened and every asset loaded, frames spun until all are in
// - ours: by request id through the asset manager (its task runner, bundle entry and operations, each
//   request polled as completed), a frame being the manager's update and the preload manager's per-frame
//   integration; the runner's maximum of running tasks is raised to the load count;
// - reference: the engine's asynchronous bundle open and 1,000 asynchronous asset loads issued in a plain
//   loop, the same per-frame integration until every load is done.
// Goal: ours at most 1.3x the reference's time.
// Downloads: 200 files of 256 KB from an in-process loopback HTTP peer
// - ours: through the download manager (the remote list parsed, one batch, the batch lane's two workers,
//   each file's length and checksum checked, written beside its place and renamed, recorded by the local
//   file index), frames stepped when the lane reports a completed file;
// - reference: libcurl easy handles on two threads taking the files in turn, zlib's crc32 over each body
//   and one write of it.
// Goal: ours at most 1.2x the reference's time.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Assets/BundleEntry.h"
#include "Managed/Game/Download/DownloadManager.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/Content/GameContentWriter.h"
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kFiles = 200;
constexpr size_t kFileSize = 256 * 1024;

// A loopback HTTP/1.1 peer: one thread per connection, GET "/files/<n>.bin" answers file n's bytes (the
// same for every n but the first word), "/files/filelist-1.bz2" the list, "/version.txt" "1"; every answer
// closes its connection.
class LoopbackPeer
{
  public:
    LoopbackPeer()
    {
        m_Body.resize(kFileSize);
        for (size_t i = 0; i < kFileSize; ++i)
            m_Body[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::string list;
        for (int n = 0; n < kFiles; ++n)
        {
            const std::string body = Body(n);
            const uLong crc =
                crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
            list += "f" + std::to_string(n) + "|" + std::to_string(n) + ".bin|" +
                    std::to_string(body.size()) + "|" +
                    std::to_string(static_cast<uint32_t>(crc ^ 0xFFFFFFFFu)) + "|0\n";
        }
        const std::vector<uint8_t> compressed = VelmoGame::ZipArchiveHelpers::CompressBytes(
            reinterpret_cast<const uint8_t*>(list.data()), list.size());
        m_List.assign(compressed.begin(), compressed.end());
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_Listener, 64);
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_Port = ntohs(address.sin_port);
        m_Acceptor = std::thread([this] { Accept(); });
    }
    ~LoopbackPeer()
    {
        m_Stopping = true;
        ::shutdown(m_Listener, SHUT_RDWR);
        ::close(m_Listener);
        m_Acceptor.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
    std::string Body(int n) const
    {
        std::string body = m_Body;
        std::snprintf(body.data(), 12, "%011d", n);
        return body;
    }

  private:
    void Accept()
    {
        std::vector<std::thread> connections;
        while (!m_Stopping)
        {
            const int fd = ::accept(m_Listener, nullptr, nullptr);
            if (fd < 0)
                break;
            connections.emplace_back([this, fd] { Serve(fd); });
        }
        for (std::thread& connection : connections)
            connection.join();
    }
    void Serve(int fd)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
            {
                ::close(fd);
                return;
            }
            request.append(buffer, static_cast<size_t>(got));
        }
        const size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        path = path.substr(0, path.find('?'));
        std::string body;
        if (path == "/version.txt")
            body = "1";
        else if (path == "/files/filelist-1.bz2")
            body = m_List;
        else if (path.rfind("/files/", 0) == 0)
            body = Body(std::atoi(path.c_str() + 7));
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        std::string answer = head + body;
        for (size_t sent = 0; sent < answer.size();)
        {
            const ssize_t wrote = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                break;
            sent += static_cast<size_t>(wrote);
        }
        ::close(fd);
    }

    std::string m_Body;
    std::string m_List;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Acceptor;
};

LoopbackPeer& Peer()
{
    static LoopbackPeer peer;
    return peer;
}

fs::path Folder(const char* name)
{
    const fs::path folder =
        fs::temp_directory_path() / ("bench-game-content-" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

constexpr int kAssets = 1000;
const char kBulkBundle[] = "bundles/bulk";

// The engine with its persistent manager and background worker, and the bulk bundle written into a data
// folder's streaming assets.
struct ContentEnvironment
{
    std::string dataPath;
    std::string bundlePath;
    bool ready = false;

    ContentEnvironment()
    {
        SetConsoleOutputFile(std::fopen("/dev/null", "w"));
        InitializeDataWriterEngine(nullptr);
        CreatePersistentManager();
        CreateBackgroundWorker();
        const fs::path folder = Folder("content");
        dataPath = folder.string();
        VelmoGame::StoragePaths::SetDataPath(dataPath);
        GameContentOptions options;
        options.bulkAssets = kAssets;
        std::string error;
        ready = !WriteGameContent(VelmoGame::StoragePaths::StreamingAssetsPath(), options, &error).empty();
        bundlePath = VelmoGame::StoragePaths::StreamingAssetsPath() + "/" + kBulkBundle;
    }
};

ContentEnvironment& Content()
{
    static ContentEnvironment environment;
    return environment;
}

std::string ItemName(int n)
{
    return "item" + std::to_string(n);
}

void GameContentAssetLoad_Ours(benchmark::State& state)
{
    using namespace VelmoGame;
    if (!Content().ready)
    {
        state.SkipWithError("the content could not be written");
        return;
    }
    PreloadManager& preload = GetPreloadManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        // The download benchmark moves the data folder: the bundle resolves under the content folder again.
        StoragePaths::SetDataPath(Content().dataPath);
        LocalFileIndex::ResetInstance();
        AssetManager::ResetInstance();
        AssetManager& manager = AssetManager::Instance();
        manager.Init();
        // Every load in flight at once, as the reference has them; at the default maximum of five running
        // tasks the loads go through the loading thread in small batches, one frame apart.
        manager.SetMaxRunningTasks(kAssets);
        std::vector<int32_t> ids;
        ids.reserve(kAssets);
        state.ResumeTiming();
        for (int n = 0; n < kAssets; ++n)
            ids.push_back(manager.LoadAsset(kBulkBundle, ItemName(n)));
        int completed = 0, failed = 0;
        while (completed < kAssets)
        {
            manager.Update();
            preload.IntegratePerFrame();
            bool succeeded = false;
            while (manager.PollCompleted(succeeded) != 0)
            {
                ++completed;
                failed += succeeded ? 0 : 1;
            }
        }
        state.PauseTiming();
        const bool loaded =
            failed == 0 && manager.GetAsset<TextAsset>(kBulkBundle, ItemName(kAssets - 1)) != nullptr;
        // Every release, then the unload and the clean-up, untimed.
        for (int32_t id : ids)
            manager.Release(id);
        while (manager.GetTaskCount() > 0)
        {
            manager.Update();
            preload.IntegratePerFrame();
        }
        preload.WaitForAllOperations();
        AssetManager::ResetInstance();
        if (!loaded)
        {
            // A skipped run's timing is not resumed.
            state.SkipWithError("an asset failed to load");
            break;
        }
        state.ResumeTiming();
    }
    AssetTask::SetMaxRunning(AssetTask::kDefaultMaxRunning);
}

void GameContentAssetLoad_Ref(benchmark::State& state)
{
    if (!Content().ready)
    {
        state.SkipWithError("the content could not be written");
        return;
    }
    PreloadManager& preload = GetPreloadManager();
    std::vector<AssetBundleLoadAssetOperation*> loads;
    for (auto _ : state)
    {
        AssetBundleLoadFromFileAsyncOperation* open = LoadAssetBundleFromFileAsync(
            Content().bundlePath.c_str(), 0u, VelmoGame::BundleEntry::kDataOffset);
        while (!open->IsDone())
            preload.IntegratePerFrame();
        AssetBundle* bundle =
            ObjectDynamicCast<AssetBundle>(Object::IDToPointer(open->GetBundleInstanceID()));
        open->Release();
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not open");
            break;
        }
        loads.clear();
        for (int n = 0; n < kAssets; ++n)
            loads.push_back(LoadAssetAsync(*bundle, ItemName(n), TypeOf<Object>(), false));
        int failed = 0;
        for (AssetBundleLoadAssetOperation* load : loads)
        {
            while (!load->IsDone())
                preload.IntegratePerFrame();
            failed += ObjectDynamicCast<TextAsset>(load->GetLoadedAsset()) != nullptr ? 0 : 1;
            load->Release();
        }
        state.PauseTiming();
        UnloadAssetBundle(*bundle, true);
        preload.WaitForAllOperations();
        if (failed != 0)
        {
            state.SkipWithError("an asset failed to load");
            break;
        }
        state.ResumeTiming();
    }
}

void GameContentDownload_Ours(benchmark::State& state)
{
    using namespace VelmoGame;
    LoopbackPeer& peer = Peer();
    GameConfig::Set(DownloadManager::kFileBaseKey, peer.Base());
    GameConfig::Set(DownloadManager::kVersionBaseKey, peer.Base());
    for (auto _ : state)
    {
        state.PauseTiming();
        const fs::path folder = Folder("ours");
        StoragePaths::SetDataPath(folder.string());
        StoragePaths::SetPersistentPath((folder / "Persistent").string());
        fs::create_directories(folder / "Persistent");
        LocalFileIndex::ResetInstance();
        LocalFileIndex::Instance().OpenDatabase();
        DownloadManager::ResetInstance();
        DownloadManager& manager = DownloadManager::Instance();
        manager.Init();
        // The version and list fetches (their one-second waits on the engine clock) are not timed.
        manager.FetchVersion();
        while (!manager.VersionDone())
            manager.Update();
        manager.FetchFileList();
        while (!manager.ListDone())
            manager.Update();
        manager.ParseFileList();
        while (!manager.ParseDone())
            manager.Update();
        state.ResumeTiming();
        manager.StartBatch(0);
        while (manager.FilesCompleted() < kFiles)
        {
            manager.Update();
            // The next frame comes when the lane reports a file, or could take another while the batch
            // has more.
            if (manager.BatchWaiting() > 0)
                manager.BatchLane()->WaitForCompletionOrRoom();
            else
                manager.BatchLane()->WaitForCompletion();
        }
        state.PauseTiming();
        const bool complete = manager.BytesCompleted() == static_cast<int64_t>(kFiles) * kFileSize;
        DownloadManager::ResetInstance();
        LocalFileIndex::ResetInstance();
        if (!complete)
        {
            state.SkipWithError("a file failed");
            break;
        }
        state.ResumeTiming();
    }
}

struct Fetched
{
    std::string body;
};

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<Fetched*>(user)->body.append(data, size * count);
    return size * count;
}

void GameContentDownload_Ref(benchmark::State& state)
{
    LoopbackPeer& peer = Peer();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state)
    {
        state.PauseTiming();
        const fs::path folder = Folder("reference");
        state.ResumeTiming();
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        auto worker = [&]
        {
            CURL* curl = curl_easy_init();
            Fetched fetched;
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            for (int n = next++; n < kFiles; n = next++)
            {
                fetched.body.clear();
                fetched.body.reserve(kFileSize);
                const std::string url = peer.Base() + "/files/" + std::to_string(n) + ".bin";
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                if (curl_easy_perform(curl) != CURLE_OK || fetched.body.size() != kFileSize)
                {
                    ++failed;
                    continue;
                }
                const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(fetched.body.data()),
                                        static_cast<uInt>(fetched.body.size()));
                benchmark::DoNotOptimize(crc);
                std::ofstream(folder / (std::to_string(n) + ".bin"), std::ios::binary)
                    .write(fetched.body.data(), static_cast<std::streamsize>(fetched.body.size()));
            }
            curl_easy_cleanup(curl);
        };
        std::thread first(worker), second(worker);
        first.join();
        second.join();
        if (failed != 0)
            state.SkipWithError("a file failed");
    }
}
} // namespace

BENCHMARK(GameContentAssetLoad_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GameContentAssetLoad_Ref)->UseRealTime()->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("GameContentAssetLoad", 1.3);
BENCHMARK(GameContentDownload_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GameContentDownload_Ref)->UseRealTime()->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("GameContentDownload", 1.2);
