#include "Runtime/Misc/ApplicationServices.h"
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <net/if.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <utility>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace ApplicationServices
{
namespace
{
struct Paths
{
    std::mutex lock;
    std::string data;
    std::string persistent;
};
Paths& PathState()
{
    static Paths paths;
    return paths;
}

std::string Normalize(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Combine(const std::string& a, const char* b)
{
    if (a.empty())
        return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

std::atomic<ReachabilityProvider> gReachabilityProvider{nullptr};
PlayerHooks gHooks;
int gTargetFrameRate = -1;
int gLoadingPriority = 1;
std::atomic<int> gSleepTimeout{-2};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The log-message handlers, the queue of other threads' records, and the guard against a handler's own
// records.
struct QueuedLog
{
    std::string condition;
    std::string stackTrace;
    int type;
};
struct LogHandlers
{
    std::mutex lock;
    std::vector<std::pair<int, LogMessageHandler>> handlers;
    std::vector<QueuedLog> queued;
    int nextId = 1;
    bool registered = false;
    bool delivering = false; // main thread only
};
LogHandlers& Logs()
{
    static LogHandlers logs;
    return logs;
}

void Deliver(const QueuedLog& record)
{
    LogHandlers& logs = Logs();
    std::vector<std::pair<int, LogMessageHandler>> handlers;
    {
        std::lock_guard<std::mutex> guard(logs.lock);
        handlers = logs.handlers;
    }
    logs.delivering = true;
    for (auto& [id, handler] : handlers)
        handler(record.condition, record.stackTrace, record.type);
    logs.delivering = false;
}

void OnLogRecord(const LogRecord& record, LogType type, bool isMainThread)
{
    QueuedLog entry{record.message != nullptr ? record.message : "",
                    record.fullStackTrace != nullptr ? record.fullStackTrace : "", static_cast<int>(type)};
    if (isMainThread)
    {
        if (!Logs().delivering)
            Deliver(entry);
        return;
    }
    std::lock_guard<std::mutex> guard(Logs().lock);
    if (!Logs().handlers.empty())
        Logs().queued.push_back(std::move(entry));
}

std::string ReadFirstLine(const char* path)
{
    std::ifstream file(path);
    std::string line;
    if (file)
        std::getline(file, line);
    return line;
}

std::string Hex128(uint64_t a, uint64_t b)
{
    char text[33];
    std::snprintf(text, sizeof(text), "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}
} // namespace

std::string GetDataPath()
{
    {
        std::lock_guard<std::mutex> guard(PathState().lock);
        if (!PathState().data.empty())
            return PathState().data;
    }
    return Normalize(GetFileSystem().GetCurrentDirectory().c_str());
}

void SetDataPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(PathState().lock);
    PathState().data = Normalize(path);
}

std::string GetStreamingAssetsPath()
{
    return Combine(GetDataPath(), "StreamingAssets");
}

std::string GetPersistentDataPath()
{
    {
        std::lock_guard<std::mutex> guard(PathState().lock);
        if (!PathState().persistent.empty())
            return PathState().persistent;
    }
    return Combine(GetDataPath(), "Persistent");
}

void SetPersistentDataPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(PathState().lock);
    PathState().persistent = Normalize(path);
}

int ClassifyReachability(const std::vector<NetworkInterfaceInfo>& interfaces)
{
    int best = kNotReachable;
    for (const NetworkInterfaceInfo& info : interfaces)
    {
        if (!info.up || !info.running || info.loopback || !info.hasAddress)
            continue;
        const bool carrier =
            StartsWith(info.name, "wwan") || StartsWith(info.name, "ppp") || StartsWith(info.name, "rmnet");
        best = std::max(best, carrier ? int(kReachableViaCarrier) : int(kReachableViaLocalArea));
    }
    return best;
}

int GetInternetReachability()
{
    if (ReachabilityProvider provider = gReachabilityProvider.load())
        return provider();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return kNotReachable;
    std::vector<NetworkInterfaceInfo> interfaces;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        NetworkInterfaceInfo info;
        info.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        info.up = (entry->ifa_flags & IFF_UP) != 0;
        info.running = (entry->ifa_flags & IFF_RUNNING) != 0;
        info.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        info.hasAddress = entry->ifa_addr != nullptr &&
                          (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
        interfaces.push_back(std::move(info));
    }
    freeifaddrs(list);
    return ClassifyReachability(interfaces);
}

ReachabilityProvider SetReachabilityProvider(ReachabilityProvider provider)
{
    return gReachabilityProvider.exchange(provider);
}

void InstallPlayerHooks(const PlayerHooks& hooks)
{
    gHooks = hooks;
}

int GetTargetFrameRate()
{
    if (gHooks.getTargetFrameRate != nullptr)
        return gHooks.getTargetFrameRate();
    return gTargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    gTargetFrameRate = frameRate;
    if (gHooks.setTargetFrameRate != nullptr)
        gHooks.setTargetFrameRate(frameRate);
}

void Quit()
{
    if (gHooks.quit != nullptr)
        gHooks.quit();
}

int GetBackgroundLoadingPriority()
{
    return gLoadingPriority;
}

void SetBackgroundLoadingPriority(int priority)
{
    gLoadingPriority = std::clamp(priority, 0, 4);
    if (gHooks.setLoadingPriority != nullptr)
        gHooks.setLoadingPriority(gLoadingPriority);
}

int GetSleepTimeout()
{
    return gSleepTimeout.load();
}

void SetSleepTimeout(int seconds)
{
    gSleepTimeout.store(seconds);
}

std::string DeviceIdFromMachineId(const std::string& machineId)
{
    // Salted so that the identifier differs from the machine id and from other programs' identifiers.
    const std::string salted = "velmo-player-device:" + machineId;
    uint64_t a = 0x5647454d4f444556ULL, b = 0x4944454e54494659ULL;
    SpookyHash::Hash128(salted.data(), salted.size(), &a, &b);
    return Hex128(a, b);
}

std::string GetDeviceUniqueIdentifier()
{
    static std::mutex lock;
    static std::string cached;
    std::lock_guard<std::mutex> guard(lock);
    if (!cached.empty())
        return cached;
    std::string machineId = ReadFirstLine("/etc/machine-id");
    if (machineId.empty())
        machineId = ReadFirstLine("/var/lib/dbus/machine-id");
    if (!machineId.empty())
        return cached = DeviceIdFromMachineId(machineId);
    // No machine id: one random identifier, kept beside the application's own files.
    const std::string keptPath = Combine(GetPersistentDataPath(), "device-id");
    std::string kept = ReadFirstLine(keptPath.c_str());
    if (kept.size() == 32 && kept.find_first_not_of("0123456789abcdef") == std::string::npos)
        return cached = kept;
    std::random_device random;
    const uint64_t a = (uint64_t(random()) << 32) | random(), b = (uint64_t(random()) << 32) | random();
    cached = Hex128(a, b);
    std::error_code ignored;
    std::filesystem::create_directories(GetPersistentDataPath(), ignored);
    std::ofstream(keptPath) << cached << '\n';
    return cached;
}

int AddLogMessageHandler(LogMessageHandler handler)
{
    LogHandlers& logs = Logs();
    std::lock_guard<std::mutex> guard(logs.lock);
    if (!logs.registered)
        logs.registered = GlobalCallbacks::Get().logMessage.Register(&OnLogRecord);
    const int id = logs.nextId++;
    logs.handlers.emplace_back(id, std::move(handler));
    return id;
}

void RemoveLogMessageHandler(int id)
{
    LogHandlers& logs = Logs();
    std::lock_guard<std::mutex> guard(logs.lock);
    std::erase_if(logs.handlers, [id](const auto& entry) { return entry.first == id; });
    if (logs.handlers.empty())
        logs.queued.clear();
}

void DeliverQueuedLogMessages()
{
    if (Logs().delivering)
        return;
    std::vector<QueuedLog> queued;
    {
        std::lock_guard<std::mutex> guard(Logs().lock);
        queued.swap(Logs().queued);
    }
    for (const QueuedLog& record : queued)
        Deliver(record);
}

void ResetForTests()
{
    {
        std::lock_guard<std::mutex> guard(PathState().lock);
        PathState().data.clear();
        PathState().persistent.clear();
    }
    gReachabilityProvider.store(nullptr);
    gHooks = PlayerHooks();
    gTargetFrameRate = -1;
    gLoadingPriority = 1;
    gSleepTimeout.store(-2);
    std::lock_guard<std::mutex> guard(Logs().lock);
    Logs().handlers.clear();
    Logs().queued.clear();
}
} // namespace ApplicationServices
