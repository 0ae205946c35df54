#include "Runtime/Settings/PlatformFacts.h"
#include <atomic>
#include <iterator>

int32_t GetPlatform()
{
    return kPlayerPlatform;
}

const char* GetPlatformName()
{
    return kPlayerPlatformName;
}

int32_t GetOperatingSystemFamily()
{
    return kPlayerOperatingSystemFamily;
}

bool SupportsAccelerometer()
{
    return true;
}

bool SupportsLocationService()
{
    return true;
}

namespace
{
// The code of each system-language number, from 0.
const char* const kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo",      "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no",      "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant",
};
static_assert(std::size(kLanguageCodes) == kSystemLanguageUnknown, "one code per known language number");

std::atomic<SystemLanguageSource> gLanguageSource{nullptr};
} // namespace

SystemLanguageSource SetSystemLanguageSource(SystemLanguageSource source)
{
    return gLanguageSource.exchange(source);
}

int32_t GetSystemLanguage()
{
    const SystemLanguageSource source = gLanguageSource.load();
    return source != nullptr ? source() : kSystemLanguageUnknown;
}

core::string GetSystemLanguageCode(int32_t language)
{
    if (language < 0 || language >= static_cast<int32_t>(std::size(kLanguageCodes)))
        return core::string();
    return core::string(kLanguageCodes[language]);
}
