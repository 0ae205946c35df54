#include <gtest/gtest.h>
#include <array>
#include <string>
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/VersionInfo.h"

namespace VersionInfoTestsLocal
{
std::array<int32_t, 5> Fields(const VersionInfo& v)
{
    return {v.major, v.minor, v.fix, v.type, v.revision};
}
} // namespace VersionInfoTestsLocal

using VersionInfoTestsLocal::Fields;

TEST(VersionInfo, ParsesFieldsAndReportsTheFirstError)
{
    const struct
    {
        const char* text;
        std::array<int32_t, 5> fields;
        const char* error; // the whole logged message, or null when nothing is logged
    } cases[] = {
        {"1.2.3a4", {1, 2, 3, 0, 4}, nullptr},
        {"1.2.3b4", {1, 2, 3, 1, 4}, nullptr},
        {"1.2.3f4", {1, 2, 3, 2, 4}, nullptr},
        {"1.2.3F4", {1, 2, 3, 2, 4}, nullptr},
        {"1.2.3p4", {1, 2, 3, 3, 4}, nullptr},
        {"1.2.3c4", {1, 2, 3, 5, 4}, nullptr},
        {"1.2.3C4", {1, 2, 3, 5, 4}, nullptr},
        {"1.2.3x7", {1, 2, 3, 4, 0}, nullptr}, // nothing is read after x
        {"1.2.3X7junk", {1, 2, 3, 4, 0}, nullptr},
        {"2017", {2017, 0, 0, 2, 0}, nullptr},
        {"1.2", {1, 2, 0, 2, 0}, nullptr},
        {"1.2.3", {1, 2, 3, 2, 0}, nullptr},
        {"1.2.3a", {1, 2, 3, 0, 0}, nullptr},
        {"", {0, 0, 0, 2, 0}, nullptr},
        {nullptr, {0, 0, 0, 2, 0}, nullptr},
        {"1.2.3f1abc", {1, 2, 3, 2, 1}, nullptr}, // trailing text is ignored
        {"2017.4.10f1", {2017, 4, 10, 2, 1}, nullptr},
        {"1.2.3.4",
         {1, 2, 3, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got ."},
        {"1,2", {1, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"v1",
         {0, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"1..2",
         {1, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got ."},
        {"1.2.3z1",
         {1, 2, 3, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got z"},
        {"1.2.3a-1",
         {1, 2, 3, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got -"},
        // Numbers too large for 32 bits stop at the largest field value instead of overflowing.
        {"99999999999.2147483647.2147483648f1", {2147483647, 2147483647, 2147483647, 2, 1}, nullptr},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        VersionInfo version(c.text);
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(c.fields, Fields(version)) << shown;
        if (c.error == nullptr)
        {
            EXPECT_EQ(0u, capture.Size()) << shown << ": " << capture.Messages();
        }
        else
        {
            ASSERT_EQ(1u, capture.Size()) << shown << ": " << capture.Messages();
            EXPECT_EQ(c.error, capture.Records()[0].message) << shown;
            EXPECT_EQ(kLogModeError, capture.Records()[0].mode) << shown;
        }
    }
}

TEST(VersionInfo, OrdersInReleaseOrder)
{
    // Ascending; every earlier entry orders before every later one.
    const char* const chain[] = {
        "0.9",     "1.0.0a1", "1.2.2p9", "1.2.3a1", "1.2.3a2", "1.2.3b1", "1.2.3f1",
        "1.2.3p1", "1.2.3x9", "1.2.3c1", "1.2.4a0", "1.10.0",  "2.0.0a1", "10.0",
    };
    constexpr size_t count = sizeof(chain) / sizeof(chain[0]);
    for (size_t i = 0; i < count; ++i)
    {
        VersionInfo a(chain[i]);
        EXPECT_FALSE(a < a) << chain[i];
        for (size_t j = i + 1; j < count; ++j)
        {
            VersionInfo b(chain[j]);
            EXPECT_TRUE(a < b) << chain[i] << " < " << chain[j];
            EXPECT_FALSE(b < a) << chain[j] << " < " << chain[i];
        }
    }

    // Release types alone, at equal numbers: a < b < f < p < x < c.
    const char* const types[] = {"3.1.4a2", "3.1.4b2", "3.1.4f2", "3.1.4p2", "3.1.4x2", "3.1.4c2"};
    for (size_t i = 0; i + 1 < 6; ++i)
        EXPECT_TRUE(VersionInfo(types[i]) < VersionInfo(types[i + 1])) << types[i];

    // A text without a letter is a final release with revision 0.
    EXPECT_EQ(VersionInfo("1.2.3f0"), VersionInfo("1.2.3"));
    EXPECT_TRUE(VersionInfo("1.2.3b9") < VersionInfo("1.2.3"));
}
