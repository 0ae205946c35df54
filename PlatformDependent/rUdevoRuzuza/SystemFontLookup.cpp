#include "PlatformDependent/rUdevoRuzuza/SystemFontLookup.h"
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <cctype>
#include <string>
#include "Runtime/Logging/LogAssert.h"

namespace
{
// fontconfig's configuration, loaded once; null when it cannot be loaded (logged once).
bool InitFontconfig()
{
    static bool sReady = []
    {
        bool ready = FcInit() == FcTrue;
        if (!ready)
            ErrorString("System fonts: the font configuration cannot be loaded; no system font is found");
        return ready;
    }();
    return sReady;
}

core::string GetText(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

SystemFontInfo InfoFromPattern(FcPattern* pattern)
{
    SystemFontInfo info;
    info.name = GetText(pattern, FC_POSTSCRIPT_NAME);
    info.family = GetText(pattern, FC_FAMILY);
    info.style = GetText(pattern, FC_STYLE);
    info.path = GetText(pattern, FC_FILE);
    if (info.path.size() > kMaxFontPathLength)
        info.path = core::string();
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    info.bold = weight >= FC_WEIGHT_BOLD ? 1 : 0;
    info.italic = slant != FC_SLANT_ROMAN ? 1 : 0;
    return info;
}

// Whether one of the pattern's family names is the family (compared without case, as fontconfig does).
bool HasFamily(FcPattern* pattern, const std::string& family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    {
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    }
    return false;
}
} // namespace

bool IsGenericFontFamily(std::string_view family)
{
    static const char* const kGeneric[] = {"sans-serif", "sans",    "serif",   "monospace", "mono",
                                           "system-ui",  "cursive", "fantasy", "emoji",     "math"};
    for (const char* generic : kGeneric)
    {
        if (family.size() == std::char_traits<char>::length(generic) &&
            std::equal(family.begin(), family.end(), generic,
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

SystemFontInfo FindSystemFont(std::string_view family, bool bold, uint32_t traits)
{
    std::string name(family);
    if (name.empty() || name.find('\0') != std::string::npos || !InitFontconfig())
        return SystemFontInfo();
    if (bold)
        traits |= kSystemFontBold;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return SystemFontInfo();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        (traits & kSystemFontBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT,
                        (traits & kSystemFontItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    SystemFontInfo info;
    // fontconfig always finds some font; the family decides whether it is the one asked for.
    if (match != nullptr && result == FcResultMatch && (IsGenericFontFamily(name) || HasFamily(match, name)))
        info = InfoFromPattern(match);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return info;
}

std::vector<SystemFontInfo> ListSystemFonts()
{
    std::vector<SystemFontInfo> fonts;
    if (!InitFontconfig())
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set =
        pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set != nullptr)
    {
        for (int i = 0; i < set->nfont; ++i)
            fonts.push_back(InfoFromPattern(set->fonts[i]));
        FcFontSetDestroy(set);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    std::sort(fonts.begin(), fonts.end(),
              [](const SystemFontInfo& a, const SystemFontInfo& b)
              {
                  int family = a.family.view().compare(b.family.view());
                  return family != 0 ? family < 0 : a.name.view() < b.name.view();
              });
    return fonts;
}
