#pragma once
// What the application, screen and system-information classes of the managed interface read and set:
// the data folders, network reachability, the background loading priority, the target frame rate and the
// quit request (through the player's hooks), the screen's sleep timeout, the device identifier, and the
// application's log-message handlers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ApplicationServices
{
// The running platform's code (the Linux player).
constexpr int kPlatformLinuxPlayer = 13;

// The application data folder: the file system's current folder (the player makes it its data folder at
// start-up) unless set. Paths use '/' only.
std::string GetDataPath();
void SetDataPath(const std::string& path);
// <data path>/StreamingAssets: the read-only files shipped with the application.
std::string GetStreamingAssetsPath();
// Where the application writes: <data path>/Persistent unless set.
std::string GetPersistentDataPath();
void SetPersistentDataPath(const std::string& path);

// Network reachability: 0 none, 1 through a carrier's data network, 2 through a local-area network.
enum Reachability : int
{
    kNotReachable = 0,
    kReachableViaCarrier = 1,
    kReachableViaLocalArea = 2,
};
struct NetworkInterfaceInfo
{
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false; // an IPv4 or IPv6 address
};
// A usable interface is up, running, not loopback and has an address; a local-area one wins over a
// carrier's (names "wwan*", "ppp*", "rmnet*").
int ClassifyReachability(const std::vector<NetworkInterfaceInfo>& interfaces);
// The system's interfaces classified, or what an installed provider answers (tests, other hosts).
int GetInternetReachability();
using ReachabilityProvider = int (*)();
ReachabilityProvider SetReachabilityProvider(ReachabilityProvider provider);

// The player's side of the application class (installed by the player at start-up; without it the frame
// rate and the loading priority are only stored and a quit does nothing).
struct PlayerHooks
{
    void (*setTargetFrameRate)(int frameRate) = nullptr;
    int (*getTargetFrameRate)() = nullptr;
    void (*quit)() = nullptr;
    void (*setLoadingPriority)(int priority) = nullptr;
};
void InstallPlayerHooks(const PlayerHooks& hooks);
int GetTargetFrameRate();
void SetTargetFrameRate(int frameRate);
// Asks the player to quit after the current frame; returns at once.
void Quit();
// The background loading priority (0 low .. 4 high; values outside are clamped). Starts at 1.
int GetBackgroundLoadingPriority();
void SetBackgroundLoadingPriority(int priority);

// The screen's sleep timeout in seconds (-1: never sleep, -2: the system's setting). A desktop host has
// no screen saver to hold off: the value is kept for readers.
int GetSleepTimeout();
void SetSleepTimeout(int seconds);

// A stable identifier of this device for this application: 32 lower-case hexadecimal digits hashed from
// the system's machine id with an application-specific salt (the machine id itself is never handed out).
// Without a machine id: a random identifier kept in the persistent folder.
std::string GetDeviceUniqueIdentifier();
std::string DeviceIdFromMachineId(const std::string& machineId);

// The application's log-message handlers: each receives (condition, stack trace, log type) for every log
// record. Records of the main thread reach them at once; records of other threads are queued and
// delivered on the main thread by DeliverQueuedLogMessages (each frame). A record logged by a handler
// itself is not delivered again to the handlers. Answers an id for removal.
using LogMessageHandler =
    std::function<void(const std::string& condition, const std::string& stackTrace, int type)>;
int AddLogMessageHandler(LogMessageHandler handler);
void RemoveLogMessageHandler(int id);
void DeliverQueuedLogMessages();

// Back to the state of a fresh process (tests).
void ResetForTests();
} // namespace ApplicationServices
