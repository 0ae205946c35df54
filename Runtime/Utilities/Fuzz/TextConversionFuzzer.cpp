// Fuzz entry of the text conversions that take outside text: UTF-8 into UTF16String (and back), UTF-16
// units into UTF-8, property-name ids, the hex text of Hash128, decimal number text and version text.
// The input is used both as UTF-8 bytes and as UTF-16 units (pairs of bytes, little-endian).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/NumberConversion.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/VersionInfo.h"

namespace
{
void CheckText(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "text conversion fuzz: %s\n", what);
        abort();
    }
}

bool IsSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Decoded UTF-16 never holds an unpaired surrogate.
bool SurrogatesArePaired(const char16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!IsSurrogate(units[i]))
            continue;
        if (units[i] >= 0xDC00 || i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            return false;
        ++i;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Version text that does not parse is logged; the log goes nowhere here.
    static FILE* sQuiet = []
    {
        FILE* devNull = fopen("/dev/null", "w");
        SetConsoleOutputFile(devNull);
        return devNull;
    }();
    (void)sQuiet;

    const char* text = reinterpret_cast<const char*>(data);

    // UTF-8 in: at most one unit per byte, well-formed UTF-16 out, and a stable round trip.
    const UTF16String decoded(text, size, kMemUTF16String);
    const size_t count = static_cast<size_t>(decoded.GetLength());
    CheckText(count <= size, "more units than input bytes");
    CheckText(SurrogatesArePaired(decoded.GetText(), count), "unpaired surrogate in decoded text");
    const core::string encoded = ConvertUTF16ToUTF8(decoded.GetText(), count);
    const UTF16String again(encoded.data(), encoded.size(), kMemUTF16String);
    CheckText(
        again.GetLength() == decoded.GetLength() &&
            (count == 0 || std::memcmp(again.GetText(), decoded.GetText(), count * sizeof(char16_t)) == 0),
        "UTF-8 round trip changed the text");
    CheckText(PropertyNameFromString(decoded.GetText(), count) ==
                  CRC32Compute(encoded.data(), encoded.size()),
              "property id differs from the CRC of the UTF-8 form");

    // UTF-16 in: any units give UTF-8 that decodes to the same units, lone surrogates as U+FFFD.
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const core::string fromUnits = ConvertUTF16ToUTF8(units.data(), units.size());
    const UTF16String back(fromUnits.data(), fromUnits.size(), kMemUTF16String);
    CheckText(static_cast<size_t>(back.GetLength()) == units.size(), "UTF-16 round trip changed the length");
    for (size_t i = 0; i < units.size(); ++i)
    {
        const bool paired = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
                            units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (paired)
        {
            CheckText(back.GetText()[i] == units[i] && back.GetText()[i + 1] == units[i + 1], "pair changed");
            ++i;
        }
        else
            CheckText(back.GetText()[i] == (IsSurrogate(units[i]) ? char16_t(0xFFFD) : units[i]),
                      "unit changed");
    }

    // Hex text: whatever is parsed prints back and parses to the same hash.
    const Hash128 hash = StringToHash128(text, size);
    CheckText(StringToHash128(Hash128ToString(hash)) == hash, "Hash128 text round trip");

    // Number and version text are read up to the terminator: the part before the first NUL byte.
    const std::string terminated(text, size);
    const size_t terminatedLength = strlen(terminated.c_str());
    int consumed = -1;
    const float number = SimpleStringToFloat(terminated.c_str(), &consumed);
    CheckText(consumed >= 0 && static_cast<size_t>(consumed) <= terminatedLength, "number read past its text");
    CheckText(number == number, "digits gave NaN");
    const VersionInfo version(terminated.c_str());
    CheckText(version.major >= 0 && version.minor >= 0 && version.fix >= 0 && version.revision >= 0 &&
                  version.type >= VersionInfo::kAlpha && version.type <= VersionInfo::kReleaseLineC,
              "version field out of range");
    return 0;
}
