#include "Classes/Velmo/DeviceInfo.h"
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "Classes/ShellFunctions.h"
#include "Classes/iPhone_Sensors.h"

namespace
{
bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The number after a prefix as a C integer conversion reads it: blanks, a sign, digits; 0 when there
// are none. Saturates instead of overflowing.
long NumberAfter(const char* text, size_t prefixLength)
{
    const char* p = text + prefixLength;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (value < INT_MAX)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return negative ? -value : value;
}

struct ModelRow
{
    const char* prefix;
    bool exact;
    int generation;
};

constexpr ModelRow kFixedRows[] = {
    {"iPhone2,1", true, 3},     {"iPhone3,", false, 8},     {"iPhone4,", false, 11},   {nullptr, false, 0},
    {"iPhone6,", false, 18},    {"iPhone7,2", false, 21},   {"iPhone7,1", false, 22},  {"iPhone8,1", false, 25},
    {"iPhone8,2", false, 26},   {"iPhone8,4", false, 29},   {"iPhone9,1", false, 31},  {"iPhone9,3", false, 31},
    {"iPhone9,2", false, 32},   {"iPhone9,4", false, 32},   {"iPhone10,1", false, 37}, {"iPhone10,4", false, 37},
    {"iPhone10,2", false, 38},  {"iPhone10,5", false, 38},  {"iPhone10,3", false, 39}, {"iPhone10,6", false, 39},
    {"iPhone11,8", false, 42},  {"iPhone11,2", false, 40},  {"iPhone11,4", false, 41}, {"iPhone11,6", false, 41},
    {"iPhone12,1", true, 48},   {"iPhone12,3", true, 49},   {"iPhone12,5", true, 50},  {"iPod4,1", true, 9},
    {"iPod5,", false, 14},      {"iPod7,", false, 33},
};

int PadGeneration(const char* model)
{
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, 6) <= 4 ? 10 : 15;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, 6) <= 3 ? 12 : 16;
    if (StartsWith(model, "iPad4,"))
    {
        const long n = NumberAfter(model, 6);
        return n < 4 ? 19 : n <= 6 ? 20 : 23;
    }
    if (StartsWith(model, "iPad5,"))
    {
        const long n = NumberAfter(model, 6);
        return n == 1 || n == 2 ? 28 : n >= 3 ? 24 : 0;
    }
    if (StartsWith(model, "iPad6,"))
    {
        const long n = NumberAfter(model, 6);
        return n == 7 || n == 8 ? 27 : n == 3 || n == 4 ? 30 : n == 11 || n == 12 ? 34 : 0;
    }
    if (StartsWith(model, "iPad7,"))
    {
        const long n = NumberAfter(model, 6);
        return n == 1 || n == 2 ? 35 : n == 3 || n == 4 ? 36 : 0;
    }
    if (StartsWith(model, "iPad8,"))
    {
        const long n = NumberAfter(model, 6);
        return n >= 1 && n <= 4 ? 43 : n >= 5 ? 44 : 0;
    }
    return 0;
}

std::mutex gConfigMutex;
std::string gConfiguredBundlePath;
std::string gConfiguredModel;

std::string ConfiguredValue(const std::string& value)
{
    std::lock_guard<std::mutex> lock(gConfigMutex);
    return value;
}

std::string ExecutableFolder()
{
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        return std::string(".");
    exe[length] = '\0';
    char* slash = strrchr(exe, '/');
    if (slash == nullptr)
        return std::string(".");
    *slash = '\0';
    return std::string(exe[0] != '\0' ? exe : "/");
}

const char* HomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : nullptr;
}

const ShellFolders& Folders()
{
    static const ShellFolders folders = ShellFoldersFor(HomeFolder(), getenv("XDG_DATA_HOME"), getenv("XDG_CACHE_HOME"));
    return folders;
}

// A text answer: null when empty.
const char* OrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

int CachedGeneration()
{
    // Kept once known; an unknown model is asked again.
    static std::atomic<int> sGeneration{0};
    int generation = sGeneration.load(std::memory_order_acquire);
    if (generation == 0)
    {
        generation = DeviceGenerationFromModel(ConfiguredValue(gConfiguredModel).c_str());
        sGeneration.store(generation, std::memory_order_release);
    }
    return generation;
}

std::string ReadMachineId()
{
    FILE* file = fopen("/etc/machine-id", "r");
    if (file == nullptr)
        return std::string();
    char id[40] = {};
    const size_t got = fread(id, 1, 32, file);
    fclose(file);
    if (got != 32)
        return std::string();
    for (size_t i = 0; i < 32; ++i)
    {
        const char c = id[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::string();
    }
    char uuid[40];
    snprintf(uuid, sizeof(uuid), "%.8s-%.4s-%.4s-%.4s-%.12s", id, id + 8, id + 12, id + 16, id + 20);
    for (char* p = uuid; *p != '\0'; ++p)
    {
        if (*p >= 'a' && *p <= 'f')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    return std::string(uuid);
}
} // namespace

int DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return 0;
    for (const ModelRow& row : kFixedRows)
    {
        if (row.prefix == nullptr)
        {
            // The iPhone5 row sits between iPhone4 and iPhone6.
            if (StartsWith(model, "iPhone5,"))
                return NumberAfter(model, 8) <= 2 ? 13 : 17;
            continue;
        }
        if (row.exact ? strcmp(model, row.prefix) == 0 : StartsWith(model, row.prefix))
            return row.generation;
    }
    if (const int pad = PadGeneration(model))
        return pad;
    if (StartsWith(model, "iPhone"))
        return kGenerationUnlistedPhone;
    if (StartsWith(model, "iPad"))
        return kGenerationUnlistedPad;
    if (StartsWith(model, "iPod"))
        return kGenerationUnlistedPod;
    return 0;
}

float ScreenDpiForGeneration(int generation)
{
    switch (generation)
    {
    case 3: case 15: return 163.0f;
    case 10: return 132.0f;
    case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: case 43: case 44:
    case kGenerationUnlistedPad: return 264.0f;
    case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
    case 29: case 31: case 33: case 37: case 42: case 48: case kGenerationUnlistedPhone: case kGenerationUnlistedPod:
        return 326.0f;
    case 22: case 26: case 32: case 38: return 401.0f;
    case 39: case 40: case 41: case 49: case 50: return 458.0f;
    default: return 0.0f;
    }
}

bool UpsideDownAllowedForGeneration(int generation)
{
    switch (generation)
    {
    case 39: case 40: case 41: case 42: case 48: case 49: case 50: return false;
    default: return true;
    }
}

bool StylusCapableGeneration(int generation)
{
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

void CJKFontFallbackOrder(const char* language, const char* fonts[4])
{
    static const char* const kDefault[4] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"};
    static const char* const kKorean[4] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
    static const char* const kChinese[4] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
    const char* const* order = kDefault;
    if (language != nullptr && strncmp(language, "ko", 2) == 0)
        order = kKorean;
    else if (language != nullptr && strncmp(language, "zh", 2) == 0)
        order = kChinese;
    for (int i = 0; i < 4; ++i)
        fonts[i] = order[i];
}

std::string LanguageTagFromLocale(const char* locale)
{
    if (locale == nullptr || locale[0] == '\0' || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0 ||
        StartsWith(locale, "C."))
        return std::string();
    std::string tag;
    for (const char* p = locale; *p != '\0' && *p != '.' && *p != '@' && *p != ':' && tag.size() < 32; ++p)
        tag.push_back(*p == '_' ? '-' : *p);
    return tag;
}

ShellFolders ShellFoldersFor(const char* home, const char* xdgDataHome, const char* xdgCacheHome)
{
    const std::string homeFolder = home != nullptr && home[0] == '/' ? home : "";
    const std::string data = xdgDataHome != nullptr && xdgDataHome[0] == '/' ? std::string(xdgDataHome)
                             : homeFolder.empty()                            ? std::string()
                                                                             : homeFolder + "/.local/share";
    const std::string cache = xdgCacheHome != nullptr && xdgCacheHome[0] == '/' ? std::string(xdgCacheHome)
                              : homeFolder.empty()                             ? std::string()
                                                                               : homeFolder + "/.cache";
    ShellFolders folders;
    if (!data.empty())
    {
        folders.documents = data + "/velmo/Documents";
        folders.library = data + "/velmo/Library";
    }
    if (!cache.empty())
        folders.caches = cache + "/velmo";
    return folders;
}

void SetShellBundlePath(const char* path)
{
    std::lock_guard<std::mutex> lock(gConfigMutex);
    gConfiguredBundlePath = path != nullptr ? path : "";
}

void SetShellDeviceModel(const char* model)
{
    std::lock_guard<std::mutex> lock(gConfigMutex);
    gConfiguredModel = model != nullptr ? model : "";
}

// The engine's device and folder queries. Texts are kept for the life of the process.
extern "C" {
const char* VelmoBundlePath()
{
    static const std::string path = [] {
        std::string configured = ConfiguredValue(gConfiguredBundlePath);
        return configured.empty() ? ExecutableFolder() : configured;
    }();
    return path.c_str();
}

const char* VelmoDocumentsPath()
{
    return OrNull(Folders().documents);
}

const char* VelmoLibraryPath()
{
    return OrNull(Folders().library);
}

const char* VelmoCachesPath()
{
    return OrNull(Folders().caches);
}

bool VelmoSetExcludeFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    static const char kName[] = "user.com.apple.MobileBackup";
    if (exclude)
    {
        const unsigned char one = 1;
        return setxattr(path, kName, &one, 1, 0) == 0;
    }
    return removexattr(path, kName) == 0;
}

const char* VelmoVendorIdentifier()
{
    static const std::string id = ReadMachineId();
    return OrNull(id);
}

const char* VelmoDeviceName()
{
    static const std::string name = [] {
        char host[256] = {};
        return gethostname(host, sizeof(host) - 1) == 0 ? std::string(host) : std::string();
    }();
    return OrNull(name);
}

const char* VelmoOSName()
{
    static const std::string name = [] {
        utsname info;
        return uname(&info) == 0 ? std::string(info.sysname) : std::string();
    }();
    return OrNull(name);
}

const char* VelmoOSVersion()
{
    static const std::string version = [] {
        utsname info;
        return uname(&info) == 0 ? std::string(info.release) : std::string();
    }();
    return OrNull(version);
}

const char* VelmoDeviceModel()
{
    static const std::string model = ConfiguredValue(gConfiguredModel);
    return OrNull(model);
}

int VelmoCPUCount()
{
    static std::atomic<int> sCount{0};
    int count = sCount.load(std::memory_order_acquire);
    if (count <= 0)
    {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 && online < INT_MAX ? static_cast<int>(online) : 0;
        sCount.store(count, std::memory_order_release);
    }
    return count;
}

int VelmoPhysicalMemoryMB()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    const unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int>(bytes >> 20);
}

const char* VelmoPreferredLanguage()
{
    static const std::string language = [] {
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const std::string tag = LanguageTagFromLocale(getenv(variable));
            if (!tag.empty())
                return tag;
        }
        return std::string();
    }();
    return OrNull(language);
}

int VelmoHardwareGeneration()
{
    return CachedGeneration();
}

float VelmoScreenDPI()
{
    static const float dpi = ScreenDpiForGeneration(CachedGeneration());
    return dpi;
}

bool VelmoUpsideDownAllowed()
{
    return UpsideDownAllowedForGeneration(CachedGeneration());
}

bool VelmoStylusCapableModel()
{
    return StylusCapableGeneration(CachedGeneration());
}

bool VelmoDisplayIsWideGamut()
{
    return false;
}

void VelmoCJKFontFallbackOrder(const char* fonts[4])
{
    if (fonts != nullptr)
        CJKFontFallbackOrder(VelmoPreferredLanguage(), fonts);
}

const char* VelmoAdIdentifierString()
{
    return nullptr;
}

bool VelmoAdTrackingAllowed()
{
    return false;
}

void EnableOptionalFeatures()
{
    ShellSensors::EnableGyroFeature();
}
}
