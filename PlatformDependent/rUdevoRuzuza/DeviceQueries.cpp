#include "PlatformDependent/rUdevoRuzuza/DeviceQueries.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include "PlatformDependent/rUdevoRuzuza/CachedFlag.h"
#include "PlatformDependent/rUdevoRuzuza/HookCalls.h"

namespace
{
DeviceShellHooks gDeviceHooks;

// A cached integer computed once; -1 marks "not yet" (no answer here is negative).
class CachedNumber
{
  public:
    template <class Compute> int Get(Compute compute)
    {
        int value = m_Value.load(std::memory_order_acquire);
        if (value < 0)
        {
            value = compute();
            m_Value.store(value, std::memory_order_release);
        }
        return value;
    }
    void Reset() { m_Value.store(-1, std::memory_order_release); }

  private:
    std::atomic<int> m_Value{-1};
};

CachedNumber gSystemLanguage;
CachedNumber gOSVersionNumber;
CachedFlag gIsIPhone;

const char* Text(const char* (*hook)())
{
    const char* text = hook != nullptr ? hook() : nullptr;
    return text != nullptr ? text : "";
}

struct LanguageCode
{
    const char* code;
    int language;
};

// Whole prefixes, compared first and over their own length.
constexpr LanguageCode kLanguagePrefixes[] = {
    {"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41},
};

// Two-letter codes, compared with the first two characters, in this order.
constexpr LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};

bool IsLocaleSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}
} // namespace

void SetDeviceShellHooks(const DeviceShellHooks& hooks)
{
    gDeviceHooks = hooks;
}

const DeviceShellHooks& GetDeviceShellHooks()
{
    return gDeviceHooks;
}

InstallMode InstallModeFromProfile(const ProvisioningProfileInfo* profile)
{
    if (profile == nullptr)
        return kInstallModeStore;
    if (profile->provisionsAllDevices)
        return kInstallModeEnterprise;
    if (profile->provisionedDeviceCount > 0)
        return profile->getTaskAllow ? kInstallModeDeveloperBuild : kInstallModeAdHoc;
    return kInstallModeStore;
}

core::string ApplicationInfo::GetIdentifier()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Identifier.empty())
        m_Identifier = Text(gDeviceHooks.bundleIdentifier);
    return m_Identifier;
}

core::string ApplicationInfo::GetVersion()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Version.empty())
    {
        const char* shortVersion = Text(gDeviceHooks.bundleShortVersion);
        m_Version = shortVersion[0] != '\0' ? shortVersion : Text(gDeviceHooks.bundleVersion);
    }
    return m_Version;
}

core::string ApplicationInfo::GetInstallerName()
{
    return core::string(GetInstallMode() == kInstallModeStore ? "Apple Store" : "");
}

InstallMode ApplicationInfo::GetInstallMode()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_InstallMode == kInstallModeUnknown)
    {
        ProvisioningProfileInfo profile;
        bool found = gDeviceHooks.readProvisioningProfile != nullptr && gDeviceHooks.readProvisioningProfile(&profile);
        m_InstallMode = InstallModeFromProfile(found ? &profile : nullptr);
    }
    return m_InstallMode;
}

ApplicationInfo& GetApplicationInfo()
{
    static ApplicationInfo info;
    return info;
}

core::string GetApplicationIdentifier()
{
    return GetApplicationInfo().GetIdentifier();
}

core::string GetApplicationVersion()
{
    return GetApplicationInfo().GetVersion();
}

core::string GetInstallerName()
{
    return GetApplicationInfo().GetInstallerName();
}

InstallMode GetInstallMode()
{
    return GetApplicationInfo().GetInstallMode();
}

const char* VelmoLaunchStoryboardName()
{
    return CallHookOr<const char*>(nullptr, gDeviceHooks.launchStoryboardName);
}

void VelmoOpenURL(const char* url)
{
    if (url != nullptr && gDeviceHooks.openURL != nullptr)
        gDeviceHooks.openURL(url);
}

bool GetAdvertisingIdentifierInfo(AdvertisingIdentifierInfo* out)
{
    if (out == nullptr)
        return false;
    out->identifier = Text(gDeviceHooks.advertisingIdentifier);
    out->trackingEnabled = AskHook(gDeviceHooks.advertisingTrackingEnabled);
    return true;
}

int SystemLanguageFromPreferredLanguage(const char* language)
{
    if (language == nullptr)
        return kSystemLanguageUnknown;
    for (const LanguageCode& prefix : kLanguagePrefixes)
    {
        if (std::strncmp(language, prefix.code, std::strlen(prefix.code)) == 0)
            return prefix.language;
    }
    for (const LanguageCode& code : kLanguageCodes)
    {
        if (std::strncmp(language, code.code, 2) == 0)
            return code.language;
    }
    return kSystemLanguageUnknown;
}

core::string PreferredLanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* locale = IsLocaleSet(lcAll) ? lcAll : IsLocaleSet(lcMessages) ? lcMessages : lang;
    if (!IsLocaleSet(locale))
        return core::string();
    // language[_territory][.codeset][@modifier]
    size_t length = std::strcspn(locale, ".@");
    core::string tag(locale, length);
    if (tag == "C" || tag == "POSIX")
        return core::string();
    for (size_t i = 0; i < tag.size(); ++i)
    {
        if (tag[i] == '_')
            tag[i] = '-';
    }
    return tag;
}

core::string PreferredLanguageFromEnvironment()
{
    return PreferredLanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

int GetSystemLanguage()
{
    return gSystemLanguage.Get([] {
        if (gDeviceHooks.preferredLanguage != nullptr)
            return SystemLanguageFromPreferredLanguage(gDeviceHooks.preferredLanguage());
        core::string language = PreferredLanguageFromEnvironment();
        return language.empty() ? kSystemLanguageUnknown : SystemLanguageFromPreferredLanguage(language.c_str());
    });
}

InternetReachability InternetReachabilityFromFlags(bool flagsRead, uint32_t flags)
{
    if (!flagsRead || (flags & kReachabilityReachable) == 0)
        return kNotReachable;
    if ((flags & kReachabilityIsWWAN) != 0)
        return kReachableViaCarrierDataNetwork;
    if ((flags & kReachabilityConnectionRequired) != 0)
        return kNotReachable;
    return kReachableViaLocalAreaNetwork;
}

InternetReachability GetInternetReachability()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return InternetReachabilityFromFlags(false, 0);
    uint32_t flags = 0;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const unsigned required = IFF_UP | IFF_RUNNING;
        int family = entry->ifa_addr->sa_family;
        if ((entry->ifa_flags & required) == required && (family == AF_INET || family == AF_INET6))
            flags |= kReachabilityReachable;
    }
    freeifaddrs(interfaces);
    return InternetReachabilityFromFlags(true, flags);
}

int GetPhysicalMemoryMB()
{
    if (gDeviceHooks.physicalMemoryMB != nullptr)
        return gDeviceHooks.physicalMemoryMB();
    struct sysinfo info = {};
    if (sysinfo(&info) != 0)
        return 0;
    unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int>(bytes / (1024ull * 1024ull));
}

int GraphicsMemoryMBFromPhysical(int physicalMB)
{
    if (physicalMB <= 0)
        return 0;
    long long rounded = 1;
    while (rounded < physicalMB)
        rounded <<= 1;
    return static_cast<int>(rounded / 4);
}

int GetGraphicsMemoryMB()
{
    return GraphicsMemoryMBFromPhysical(GetPhysicalMemoryMB());
}

core::string GetDeviceModel()
{
    return core::string(Text(gDeviceHooks.deviceModel));
}

core::string GetDeviceName()
{
    return core::string(Text(gDeviceHooks.deviceName));
}

core::string GetDeviceUniqueIdentifier()
{
    return core::string(Text(gDeviceHooks.vendorIdentifier));
}

core::string GetOperatingSystem()
{
    char text[256];
    std::snprintf(text, sizeof(text), "%s %s", Text(gDeviceHooks.osName), Text(gDeviceHooks.osVersion));
    return core::string(text);
}

int OSVersionNumberFromString(const char* version)
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    if (version != nullptr)
        std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
    return major * 10000 + minor * 100 + patch;
}

int GetOSVersionNumber()
{
    return gOSVersionNumber.Get([] { return OSVersionNumberFromString(Text(gDeviceHooks.osVersion)); });
}

core::string GetProcessorType()
{
    utsname names = {};
    if (uname(&names) != 0 || names.machine[0] == '\0')
        return core::string("UNKNOWN");
    return core::string(names.machine);
}

float GetBatteryLevel()
{
    return CallHookOr(-1.0f, gDeviceHooks.batteryLevel);
}

int BatteryStatusFromDeviceState(int deviceState)
{
    switch (deviceState)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    default:
        return 0;
    }
}

int GetBatteryStatus()
{
    return BatteryStatusFromDeviceState(CallHookOr(0, gDeviceHooks.batteryState));
}

bool IsIPhone()
{
    return gIsIPhone.Get([] { return std::strncmp(Text(gDeviceHooks.deviceModel), "iPhone", 6) == 0; });
}

core::string GetDocumentsPath()
{
    return core::string(Text(gDeviceHooks.documentsPath));
}

core::string GetCachesPath()
{
    return core::string(Text(gDeviceHooks.cachesPath));
}

core::string Sha1HexDigest(const void* bytes, size_t length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(static_cast<const unsigned char*>(bytes), bytes != nullptr ? length : 0, digest);
    char hex[SHA_DIGEST_LENGTH * 2 + 1];
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
        std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
    return core::string(hex, SHA_DIGEST_LENGTH * 2);
}

bool ApplyFileFlags(const char* path, uint32_t mask, uint32_t values)
{
    const uint32_t kBackupBits = (1u << 0) | (1u << 3);
    if ((mask & kBackupBits) == 0)
        return true;
    if ((mask & (1u << 3)) == 0 && (values & kBackupBits) == 0)
        return true;
    if (gDeviceHooks.setExcludeFromBackup == nullptr)
        return false;
    return gDeviceHooks.setExcludeFromBackup(path, (values & kBackupBits) != 0);
}

void ResetDeviceQueryCaches()
{
    gSystemLanguage.Reset();
    gOSVersionNumber.Reset();
    gIsIPhone.Reset();
}
