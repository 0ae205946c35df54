#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Utilities/StringBuilder.h"
#include "Runtime/Containers/Tests/CoreStringTestHelpers.h"
#include "Runtime/Utilities/StringUtility.h"

using string_test_helpers::ToStd;

TEST(StringUtility, Split)
{
    struct Case
    {
        const char* text;
        int maxPieces;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {",a,,b,", 0, {"a", "b"}},
        {",a,,b,", -3, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", 1, {"a,b,c"}},
        {",,a,,b,c", 2, {"a", ",b,c"}}, // skipped empty pieces do not count
        {"", 0, {}},
        {"", 1, {""}},
        {",,,", 0, {}},
        {"single", 0, {"single"}},
        {"a,b", 2, {"a", "b"}},
        {"a,", 2, {"a"}},
    };
    for (const Case& c : cases)
    {
        std::vector<core::string> pieces;
        pieces.emplace_back("kept");
        Split(c.text, ',', pieces, c.maxPieces);
        std::vector<std::string> expected = c.expected;
        expected.insert(expected.begin(), "kept"); // appended, not replaced
        EXPECT_EQ(expected, ToStd(pieces)) << c.text << " max " << c.maxPieces;
        for (const core::string& p : pieces)
            EXPECT_EQ(kMemString, p.get_memory_label());
    }
}

TEST(StringUtility, Trim)
{
    struct Case
    {
        const char* text;
        const char* set;
        const char* expected;
    };
    const Case cases[] = {{"   ", " ", ""},         {"  ab c  ", " ", "ab c"},   {"xxaxx", "x", "a"},
                          {"", " ", ""},            {"abc", "", "abc"},          {"\t line\r\n", " \t\r\n", "line"},
                          {"a", " ", "a"},          {"..a..b..", ".", "a..b"}};
    for (const Case& c : cases)
    {
        core::string text(c.text, kMemTest);
        core::string trimmed = Trim(text, c.set);
        EXPECT_EQ(c.expected, ToStd(trimmed)) << '"' << c.text << '"';
        EXPECT_EQ(trimmed.empty() ? kMemString : kMemTest, trimmed.get_memory_label());
    }
}

TEST(StringUtility, FindNotOfAndSubstring)
{
    const size_t npos = core::string::npos;
    struct NotOfCase
    {
        const char* text;
        const char* set;
        size_t position;
        size_t expected;
    };
    const NotOfCase firstCases[] = {{"  ab  ", " ", 0, 2}, {"  ab  ", " ", 3, 3},  {"  ab  ", " ", 4, npos},
                                    {"  ab  ", " ", 100, npos}, {"aaaa", "a", 0, npos}, {"", "a", 0, npos},
                                    {"abc", "", 1, 1}};
    for (const NotOfCase& c : firstCases)
        EXPECT_EQ(c.expected, FindFirstNotOf(c.text, c.set, c.position)) << c.text << " @" << c.position;

    // Backwards from the position, or from the last character when the position is beyond it.
    const NotOfCase lastCases[] = {{"  ab  ", " ", npos, 3}, {"  ab  ", " ", 100, 3}, {"  ab  ", " ", 2, 2},
                                   {"  ab  ", " ", 1, npos}, {"aaaa", "a", npos, npos}, {"", "a", npos, npos},
                                   {"abc", "c", 2, 1},       {"abc", "", 0, 0}};
    for (const NotOfCase& c : lastCases)
        EXPECT_EQ(c.expected, FindLastNotOf(c.text, c.set, c.position)) << c.text << " @" << c.position;

    struct FindCase
    {
        const char* text;
        const char* pattern;
        size_t position;
        size_t expected;
    };
    const FindCase finds[] = {{"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "bd", 0, npos},
                              {"abcabc", "", 3, 3},   {"abc", "", 3, 3},      {"abc", "", 4, npos},
                              {"abc", "abcd", 0, npos}, {"aaa", "aa", 1, 1}};
    for (const FindCase& f : finds)
    {
        EXPECT_EQ(f.expected, FindSubstring(f.text, f.pattern, f.position, strlen(f.pattern)))
            << f.text << " / " << f.pattern;
        EXPECT_EQ(std::string(f.text).find(f.pattern, f.position), FindSubstring(f.text, f.pattern, f.position));
    }
}

TEST(StringUtility, ConcatenateAndJoin)
{
    core::string c1 = ConcatenateStrings("abc", "def");
    EXPECT_EQ("abcdef", c1);
    EXPECT_EQ(kMemString, c1.get_memory_label());
    core::string c2 = ConcatenateStrings(core::string("a string with a label ", kMemTest), "appended");
    EXPECT_EQ("a string with a label appended", c2);
    EXPECT_EQ(kMemString, c2.get_memory_label());

    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    const Case cases[] = {{"dir", "file", "dir/file"}, {"", "file", "file"}, {"dir", "", "dir"}, {"", "", ""}};
    for (const Case& c : cases)
    {
        core::string joined = JoinStrings(core::string(c.a, kMemFile), "/", c.b);
        EXPECT_EQ(c.expected, ToStd(joined));
        EXPECT_EQ(kMemFile, joined.get_memory_label());
    }
}

TEST(StringUtility, CaseChanges)
{
    core::string mixed("MiXeD 123 \xc4\xe4 Text", kMemTest);
    core::string lower = ToLower(mixed);
    EXPECT_EQ("mixed 123 \xc4\xe4 text", lower);
    EXPECT_EQ(kMemTest, lower.get_memory_label());
    EXPECT_EQ("MIXED 123 \xc4\xe4 TEXT", ToUpper(mixed));
    EXPECT_EQ("MiXeD 123 \xc4\xe4 Text", mixed);
}

TEST(StringUtility, Hexadecimal)
{
    const unsigned char bytes[] = {0x00, 0xff, 0x10, 0xab, 0x7f};
    char hex[11];
    memset(hex, '#', sizeof(hex));
    BytesToHex(bytes, sizeof(bytes), hex);
    EXPECT_EQ("00ff10ab7f", std::string(hex, 10));
    EXPECT_EQ('#', hex[10]); // not terminated
    EXPECT_EQ("00ff10ab7f", BytesToHexString(bytes, sizeof(bytes)));

    unsigned char back[5] = {};
    HexToBytes("00FF10aB7f", 5, back);
    EXPECT_EQ(0, memcmp(bytes, back, 5));

    unsigned char odd[2] = {1, 1};
    HexToBytes("zz9g", 2, odd); // characters that are not digits count 0
    EXPECT_EQ(0x00, odd[0]);
    EXPECT_EQ(0x90, odd[1]);
}

TEST(StringBuilder, ChunksJoinInOrder)
{
    const size_t chunkSizes[] = {1, 4, 7, 512};
    for (size_t chunkSize : chunkSizes)
    {
        StringBuilder builder(kMemTest, chunkSize);
        std::string reference;
        EXPECT_EQ(0u, builder.GetLength());
        for (int i = 0; i < 300; ++i)
        {
            std::string piece = std::to_string(i * 7919) + (i % 3 == 0 ? "," : "");
            builder.Append(piece);
            reference += piece;
            if (i % 50 == 0)
            {
                builder.Append('|');
                reference += '|';
            }
        }
        builder.Append("", 0);
        EXPECT_EQ(reference.size(), builder.GetLength()) << chunkSize;
        core::string text = builder.ToString();
        EXPECT_EQ(reference, ToStd(text)) << chunkSize;
        EXPECT_EQ(kMemTest, text.get_memory_label());
    }

    StringBuilder temp;
    temp << "a" << "b";
    EXPECT_EQ("ab", temp.ToString());
    EXPECT_EQ(kMemTempAlloc, temp.ToString().get_memory_label());
    temp.Clear();
    EXPECT_EQ(0u, temp.GetLength());
    temp.Append(std::string(2000, 'z'));
    EXPECT_EQ(std::string(2000, 'z'), ToStd(temp.ToString()));
}
