#pragma once
// The platform's answers to the engine's questions about the application (identity, install mode,
// language, reachability) and the device (memory, processor, model, battery). Configured values come
// from the host through DeviceShellHooks; each cached answer is computed once and is safe to ask from any
// thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"

// What the embedded provisioning profile says about the build, when there is one.
struct ProvisioningProfileInfo
{
    bool provisionsAllDevices = false;
    int provisionedDeviceCount = 0;
    bool getTaskAllow = false;
};

// The host's configured values and device services. Null entries answer empty texts, 0, false or -1;
// a missing preferredLanguage falls back to the locale environment.
struct DeviceShellHooks
{
    const char* (*bundleIdentifier)() = nullptr;
    const char* (*bundleShortVersion)() = nullptr; // "CFBundleShortVersionString"; null or "" when missing
    const char* (*bundleVersion)() = nullptr;
    const char* (*launchStoryboardName)() = nullptr;
    bool (*readProvisioningProfile)(ProvisioningProfileInfo* out) = nullptr; // false: no profile
    void (*openURL)(const char* url) = nullptr;
    const char* (*advertisingIdentifier)() = nullptr;
    bool (*advertisingTrackingEnabled)() = nullptr;
    const char* (*preferredLanguage)() = nullptr;
    int (*physicalMemoryMB)() = nullptr;
    const char* (*deviceModel)() = nullptr;
    const char* (*deviceName)() = nullptr;
    const char* (*vendorIdentifier)() = nullptr;
    const char* (*osName)() = nullptr;
    const char* (*osVersion)() = nullptr;
    float (*batteryLevel)() = nullptr; // turns battery monitoring on; 0..1, -1 when unknown
    int (*batteryState)() = nullptr;   // 1 unplugged, 2 charging, 3 full, other unknown
    const char* (*documentsPath)() = nullptr;
    const char* (*cachesPath)() = nullptr;
    bool (*setExcludeFromBackup)(const char* path, bool exclude) = nullptr;
};
void SetDeviceShellHooks(const DeviceShellHooks& hooks);
const DeviceShellHooks& GetDeviceShellHooks();

enum InstallMode : uint8_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloperBuild = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

// The install mode that a provisioning profile (or its absence) gives.
InstallMode InstallModeFromProfile(const ProvisioningProfileInfo* profile);

// The application's identity, each value computed on first request.
class ApplicationInfo
{
  public:
    core::string GetIdentifier();
    core::string GetVersion();
    core::string GetInstallerName();
    InstallMode GetInstallMode();

  private:
    Mutex m_Mutex;
    core::string m_Identifier;
    core::string m_Version;
    InstallMode m_InstallMode = kInstallModeUnknown;
};
ApplicationInfo& GetApplicationInfo();
core::string GetApplicationIdentifier();
core::string GetApplicationVersion();
core::string GetInstallerName();
InstallMode GetInstallMode();
const char* VelmoLaunchStoryboardName();
void VelmoOpenURL(const char* url);

struct AdvertisingIdentifierInfo
{
    core::string identifier;
    bool trackingEnabled;
};
bool GetAdvertisingIdentifierInfo(AdvertisingIdentifierInfo* out);

// Language numbers; 42 is unknown.
inline constexpr int kSystemLanguageUnknown = 42;
// The language number of a preferred-language tag such as "pt-BR" or "zh-Hant"; null gives unknown.
int SystemLanguageFromPreferredLanguage(const char* language);
// The preferred language of a POSIX locale environment (LC_ALL, then LC_MESSAGES, then LANG, the first
// that is set and not empty) as a language tag: "pt_BR.UTF-8" gives "pt-BR"; "C", "POSIX" or nothing
// gives an empty text.
core::string PreferredLanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
core::string PreferredLanguageFromEnvironment();
// The system language of the preferred language, computed once.
int GetSystemLanguage();

// 0 not reachable, 1 through the carrier's data network, 2 through a local network.
enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};
enum ReachabilityFlags : uint32_t
{
    kReachabilityReachable = 1u << 0,
    kReachabilityConnectionRequired = 1u << 1,
    kReachabilityIsWWAN = 1u << 2,
};
InternetReachability InternetReachabilityFromFlags(bool flagsRead, uint32_t flags);
// From the host's network interfaces: reachable through a local network when one that is up and running
// (other than the loopback) has an address.
InternetReachability GetInternetReachability();

// The processor count is the core's GetProcessorCount (Runtime/Utilities/ProcessorCount.h).
int GetPhysicalMemoryMB();
// The physical memory rounded up to a power of two, divided by 4.
int GraphicsMemoryMBFromPhysical(int physicalMB);
int GetGraphicsMemoryMB();
core::string GetDeviceModel();
core::string GetDeviceName();
core::string GetDeviceUniqueIdentifier();
core::string GetOperatingSystem();
// "major.minor.patch" as major * 10000 + minor * 100 + patch (missing parts 0).
int OSVersionNumberFromString(const char* version);
int GetOSVersionNumber();
core::string GetProcessorType();
inline int GetProcessorFrequency() { return 0; }
float GetBatteryLevel();
// The device's battery state as the engine's status: 2 discharging, 1 charging, 4 full, 0 unknown.
int BatteryStatusFromDeviceState(int deviceState);
int GetBatteryStatus();
bool IsIPhone();
inline bool SupportsAudio() { return true; }
core::string GetDocumentsPath();
core::string GetCachesPath();
// The SHA-1 digest of the bytes as 40 lower-case hexadecimal characters.
core::string Sha1HexDigest(const void* bytes, size_t length);
// The file system's attribute hook: bits 0 and 3 of the values exclude the path from backups.
bool ApplyFileFlags(const char* path, uint32_t mask, uint32_t values);
// Forgets the cached answers (start-up after the hooks change, and tests).
void ResetDeviceQueryCaches();
