#include <gtest/gtest.h>
#include <clocale>
#include <cstring>
#include <strings.h>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/StringComparison.h"

namespace string_comparison_tests
{
int CompareSign(int v)
{
    return (v > 0) - (v < 0);
}

// Pairs compared against the C library in the "C" locale, whose case folding is ASCII only.
const char* const kComparisonTexts[] = {"",    "a",   "A",     "abc", "ABC",  "abd", "ABD",  "ab",
                                        "a\x80", "\xc4", "\xe4", "Z",   "[",    "_",   "`",    "{",
                                        "abc def", "ABC DEF", "hello", "Hello", "HELLO!"};
} // namespace string_comparison_tests

using namespace string_comparison_tests;

TEST(StringComparison, CompareStringsMatchesTheCLibrary)
{
    ASSERT_STREQ("C", setlocale(LC_CTYPE, nullptr));
    for (const char* a : kComparisonTexts)
        for (const char* b : kComparisonTexts)
        {
            EXPECT_EQ(CompareSign(strcmp(a, b)), CompareSign(CompareStrings(a, b))) << a << " / " << b;
            EXPECT_EQ(CompareSign(strcasecmp(a, b)), CompareSign(CompareStringsNoCase(a, b))) << a << " / " << b;
            EXPECT_EQ(CompareSign(strcmp(a, b)), CompareSign(CompareStrings(std::string_view(a), std::string_view(b))));
            EXPECT_EQ(CompareSign(strcasecmp(a, b)),
                      CompareSign(CompareStringsNoCase(std::string_view(a), std::string_view(b))));
            for (size_t n = 0; n < 5; ++n)
            {
                EXPECT_EQ(CompareSign(strncmp(a, b, n)), CompareSign(CompareStringsN(a, b, n))) << a << " / " << b << " " << n;
                EXPECT_EQ(CompareSign(strncasecmp(a, b, n)), CompareSign(CompareStringsNoCaseN(a, b, n)));
            }
        }
    // The result is the difference of the first unequal bytes.
    EXPECT_EQ('c' - 'd', CompareStringsNoCase("ABC", "abd"));
    EXPECT_EQ(0x80 - 'b', CompareStrings("a\x80", "ab"));
    EXPECT_EQ(0, CompareStringsNoCaseN("abcX", "ABCy", 3));
}

TEST(StringComparison, PrefixAndSuffixTests)
{
    struct Case
    {
        const char* text;
        const char* affix;
        bool beginsWith;
        bool beginsNoCase;
        bool endsWith;
        bool endsNoCase;
    };
    const Case cases[] = {
        {"Assets/Textures/a.png", "Assets/", true, true, false, false},
        {"Assets/Textures/a.png", "assets/", false, true, false, false},
        {"Assets/Textures/a.png", ".png", false, false, true, true},
        {"Assets/Textures/a.png", ".PNG", false, false, false, true},
        {"abc", "", true, true, true, true},
        {"", "", true, true, true, true},
        {"ab", "abc", false, false, false, false},
        {"", "a", false, false, false, false},
        {"\xc4x", "\xe4", false, false, false, false}, // no folding beyond ASCII
    };
    for (const Case& c : cases)
    {
        size_t tl = strlen(c.text);
        size_t al = strlen(c.affix);
        EXPECT_EQ(c.beginsWith, BeginsWith(c.text, c.affix)) << c.text << " / " << c.affix;
        EXPECT_EQ(c.beginsWith, BeginsWith(std::string_view(c.text), std::string_view(c.affix)));
        EXPECT_EQ(c.beginsNoCase, BeginsWithCaseInsensitive(c.text, c.affix)) << c.text << " / " << c.affix;
        EXPECT_EQ(c.beginsNoCase, BeginsWithCaseInsensitive(std::string_view(c.text), std::string_view(c.affix)));
        EXPECT_EQ(c.endsWith, EndsWith(c.text, tl, c.affix, al)) << c.text << " / " << c.affix;
        EXPECT_EQ(c.endsWith, EndsWith(std::string_view(c.text), std::string_view(c.affix)));
        EXPECT_EQ(c.endsNoCase, EndsWithCaseInsensitive(c.text, tl, c.affix, al)) << c.text << " / " << c.affix;
    }
    core::string engine("prefix and suffix");
    EXPECT_TRUE(BeginsWith(engine, "prefix"));
    EXPECT_TRUE(EndsWith(engine, "suffix"));
}

TEST(StringComparison, StartsWithScheme)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    const Case cases[] = {{"http://host/path", true}, {"file:///tmp/x", true}, {"jar:file://x", false},
                          {"a://", true},             {"://x", false},         {"ht1p://x", false},
                          {"http:/x", false},         {"http", false},         {"", false},
                          {"HTTPS://x", true},        {"c:\\dir", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StartsWithScheme(core::string(c.text))) << c.text;
}

TEST(StringComparison, FindString)
{
    const char* text = "one two three two";
    EXPECT_EQ(text + 4, FindString(text, "two"));
    EXPECT_EQ(text, FindString(text, ""));
    EXPECT_EQ(nullptr, FindString(text, "four"));
}
