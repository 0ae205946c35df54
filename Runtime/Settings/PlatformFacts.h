#pragma once
// Fixed answers of this player about its platform, and the system language.
//
// The system language is a number of the engine's language list (0 Afrikaans ... 41 traditional
// Chinese, 42 unknown). Its value comes from a source function that the platform layer installs (it
// reads the user's preferred language); until one is installed the language is unknown.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

inline constexpr int32_t kPlayerPlatform = 8;
inline constexpr const char kPlayerPlatformName[] = "rUdevoRuzuza";
inline constexpr int32_t kPlayerOperatingSystemFamily = 0;

int32_t GetPlatform();
const char* GetPlatformName();
int32_t GetOperatingSystemFamily();
bool SupportsAccelerometer();
bool SupportsLocationService();

// System-language numbers with a meaning of their own.
enum SystemLanguageValue : int32_t
{
    kSystemLanguageEnglish = 10,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42,
};

// The source of the system-language number; the platform layer's function caches what it computes.
typedef int32_t (*SystemLanguageSource)();
// Installs the source (null: back to the unknown language); returns the previous one. Install it at
// start-up, before any thread asks.
SystemLanguageSource SetSystemLanguageSource(SystemLanguageSource source);
// The number from the installed source; kSystemLanguageUnknown without one.
int32_t GetSystemLanguage();
// The language code of a system-language number ("af", ..., "zh-hans", "zh-hant"); "" for 42 and for
// any number outside the list.
core::string GetSystemLanguageCode(int32_t language);
