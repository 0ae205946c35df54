#pragma once
// Engine version text such as "1.2.3a4" (major.minor.fix, a release-type letter, a revision) as five
// integers that compare in release order.
#include <cstdint>

class VersionInfo
{
  public:
    // Release types in release order.
    enum Type : int32_t
    {
        kAlpha = 0,        // a
        kBeta = 1,         // b
        kFinal = 2,        // f, or the text ends before the letter
        kPatch = 3,        // p
        kExperimental = 4, // x (no revision is read after it)
        kReleaseLineC = 5, // c
    };

    // Parses the text; never fails. The first error is logged and ends parsing with the fields read
    // so far; fields not read stay 0. Characters after the revision are ignored. Numbers too large
    // for a field are clamped to its maximum.
    explicit VersionInfo(const char* text);

    // Lexicographic over (major, minor, fix, type, revision).
    bool operator<(const VersionInfo& other) const;
    bool operator==(const VersionInfo& other) const = default;

    int32_t major;
    int32_t minor;
    int32_t fix;
    int32_t type;
    int32_t revision;
};
