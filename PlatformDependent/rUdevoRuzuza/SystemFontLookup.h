#pragma once
// The text system's look-up of installed fonts by family name, answered from the system's font catalogue
// (fontconfig). A family that is not installed gives the empty record; the generic families
// ("sans-serif", "serif", "monospace" and the like) give the font the system configures for them.
#include <cstdint>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"

struct SystemFontInfo
{
    core::string name; // the PostScript name
    core::string family;
    core::string style;
    core::string path; // the font file; empty when it is missing or longer than kMaxFontPathLength
    uint8_t bold = 0;
    uint8_t italic = 0;
};

// Font trait bits of the look-up.
enum SystemFontTraits : uint32_t
{
    kSystemFontItalic = 1u << 0,
    kSystemFontBold = 1u << 1,
};

inline constexpr size_t kMaxFontPathLength = 255;

// The installed font of the family closest to the traits (kSystemFontBold added when bold is set);
// the empty record when the family is not installed.
SystemFontInfo FindSystemFont(std::string_view family, bool bold, uint32_t traits);

// One record per installed font, grouped by family; families and the fonts within a family sorted by
// name.
std::vector<SystemFontInfo> ListSystemFonts();

// Whether the name is a generic family that the system maps onto an installed one.
bool IsGenericFontFamily(std::string_view family);
