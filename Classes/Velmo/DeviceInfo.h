#pragma once
// Device information and the application's folders, mapped to Linux: the hardware model is a configured
// string (a boot setting) that the generation table reads; processors and memory come from sysconf and
// sysinfo; folders follow the XDG base directories. The tables (generation, screen density, portrait
// upside down, stylus, CJK fallback fonts) are plain functions; the C functions of the engine answer from
// caches filled on first use (thread-safe) and kept for the life of the process.
#include <string>

constexpr int kGenerationUnlistedPhone = 10001;
constexpr int kGenerationUnlistedPad = 10002;
constexpr int kGenerationUnlistedPod = 10003;

// The device generation of a hardware model string (0 unknown).
int DeviceGenerationFromModel(const char* model);
// Screen density in dots per inch (0 for an unlisted generation).
float ScreenDpiForGeneration(int generation);
bool UpsideDownAllowedForGeneration(int generation);
bool StylusCapableGeneration(int generation);
// The four CJK fallback fonts for a preferred language (null: none).
void CJKFontFallbackOrder(const char* preferredLanguage, const char* fonts[4]);
// A POSIX locale name ("zh_CN.UTF-8") as a language tag ("zh-CN"); empty for "C", "POSIX" or nothing.
std::string LanguageTagFromLocale(const char* locale);

// Folders under a home and the XDG variables (either may be null); relative XDG values are ignored.
struct ShellFolders
{
    std::string documents;
    std::string library;
    std::string caches;
};
ShellFolders ShellFoldersFor(const char* home, const char* xdgDataHome, const char* xdgCacheHome);

// Configuration before the first query: the bundle folder (default: the executable's folder) and the
// hardware model string (default: none, generation 0). Later calls change nothing that was answered.
void SetShellBundlePath(const char* path);
void SetShellDeviceModel(const char* model);

extern "C" {
const char* VelmoBundlePath();
int VelmoCPUCount();
float VelmoScreenDPI();
bool VelmoUpsideDownAllowed();
}
