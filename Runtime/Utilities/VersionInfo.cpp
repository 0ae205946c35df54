#include "Runtime/Utilities/VersionInfo.h"
#include <tuple>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringComparison.h"
#include "Runtime/Utilities/StringFormat.h"

namespace VersionInfoLocal
{
constexpr const char kExpectedNumber[] = "number digit(0 - 9)";
constexpr const char kExpectedSeparator[] = "separator (.)";
constexpr const char kExpectedReleaseType[] = "release type(a|b|f|p|x)";

class VersionTextReader
{
  public:
    explicit VersionTextReader(const char* text) : m_Cursor(text != nullptr ? text : "") {}

    bool AtEnd() const { return *m_Cursor == '\0'; }
    char Current() const { return *m_Cursor; }
    void Skip() { ++m_Cursor; }

    // Zero or more digits; an error when the text neither ends nor holds a digit here.
    bool ReadNumber(int32_t& value)
    {
        if (!AtEnd() && !IsAsciiDigit(Current()))
            return Fail(kExpectedNumber);
        int64_t result = 0;
        for (; IsAsciiDigit(Current()); Skip())
        {
            result = result * 10 + (Current() - '0');
            if (result > INT32_MAX)
                result = INT32_MAX;
        }
        value = static_cast<int32_t>(result);
        return true;
    }

    // The end of the text (giving 0), or "." and a number.
    bool ReadSeparatedNumber(int32_t& value)
    {
        if (AtEnd())
            return ReadNumber(value);
        if (Current() != '.')
            return Fail(kExpectedSeparator);
        Skip();
        return ReadNumber(value);
    }

    bool Fail(const char* expected)
    {
        char message[160];
        FormatToBuffer(message, sizeof(message),
                       "Invalid version provided - %s or end of string expected, got %c", expected,
                       Current());
        ErrorString(message);
        return false;
    }

  private:
    const char* m_Cursor;
};
} // namespace VersionInfoLocal

VersionInfo::VersionInfo(const char* text) : major(0), minor(0), fix(0), type(0), revision(0)
{
    VersionInfoLocal::VersionTextReader reader(text);
    int32_t value = 0;
    if (!reader.ReadNumber(value))
        return;
    major = value;
    if (!reader.ReadSeparatedNumber(value))
        return;
    minor = value;
    if (!reader.ReadSeparatedNumber(value))
        return;
    fix = value;

    if (reader.AtEnd())
    {
        type = kFinal;
    }
    else
    {
        switch (ToLowerAscii(reader.Current()))
        {
        case 'a':
            type = kAlpha;
            break;
        case 'b':
            type = kBeta;
            break;
        case 'c':
            type = kReleaseLineC;
            break;
        case 'f':
            type = kFinal;
            break;
        case 'p':
            type = kPatch;
            break;
        case 'x':
            type = kExperimental;
            return;
        default:
            reader.Fail(VersionInfoLocal::kExpectedReleaseType);
            return;
        }
        reader.Skip();
    }

    if (reader.ReadNumber(value))
        revision = value;
}

bool VersionInfo::operator<(const VersionInfo& other) const
{
    return std::tie(major, minor, fix, type, revision) <
           std::tie(other.major, other.minor, other.fix, other.type, other.revision);
}
