#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/Utilities/NumberConversion.h"
#include "Runtime/Containers/Tests/CoreStringTestHelpers.h"
#include "Runtime/Utilities/StringFormat.h"

using string_test_helpers::ToStd;

TEST(NumberConversion, IntegersToText)
{
    EXPECT_EQ("-2147483648", ToStd(IntToString(INT_MIN)));
    EXPECT_EQ("2147483647", ToStd(IntToString(INT_MAX)));
    EXPECT_EQ("4294967295", ToStd(UnsignedIntToString(UINT_MAX)));
    EXPECT_EQ("-9223372036854775808", ToStd(Int64ToString(INT64_MIN)));
    EXPECT_EQ("18446744073709551615", ToStd(UInt64ToString(UINT64_MAX)));
    EXPECT_EQ("1.500000", ToStd(DoubleToString(1.5)));
    EXPECT_EQ("-0.000001", ToStd(DoubleToString(-0.000001)));
    EXPECT_EQ(kMemString, IntToString(1).get_memory_label());
    // A double too long for the 255-character buffer is cut.
    EXPECT_EQ(255u, DoubleToString(1e300).size());
}

TEST(NumberConversion, TextToIntegers)
{
    struct Case
    {
        const char* text;
        long expected;
    };
    const Case cases[] = {{"0", 0}, {"42", 42}, {"-17", -17}, {"  12", 12}, {"12abc", 12}, {"abc", 0},
                          {"0x10", 0}, {"9223372036854775807", LONG_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StringToLong(c.text)) << c.text;
    EXPECT_EQ(UINT64_MAX, StringToUInt64("18446744073709551615"));
    EXPECT_EQ(1234567890123ull, StringToUInt64("1234567890123"));
}

TEST(NumberConversion, SimpleStringToFloat)
{
    struct Case
    {
        const char* text;
        int consumed;
    };
    // Values are checked against strtof on the part consumed.
    const Case cases[] = {{"-12.5x", 5}, {"+3", 2},     {"0.1", 3},  {"123456789.125", 13}, {"1e5", 1},
                          {".5", 2},     {"7.", 2},     {"abc", 0},  {"-", 1},              {"", 0},
                          {"0.000001", 8}, {"3.14159265358979", 16}, {"-0", 2}};
    for (const Case& c : cases)
    {
        int consumed = -1;
        float value = SimpleStringToFloat(c.text, &consumed);
        EXPECT_EQ(c.consumed, consumed) << c.text;
        std::string part(c.text, static_cast<size_t>(c.consumed));
        float reference = strtof(part.c_str(), nullptr);
        EXPECT_EQ(reference, value) << c.text;
    }
    EXPECT_EQ(-12.5f, SimpleStringToFloat("-12.5x"));
}

TEST(NumberConversion, SimpleStringToFloatTakesLongFractions)
{
    // More fraction digits than a double's exponent range; checked against strtof.
    const std::string texts[] = {"1." + std::string(400, '0'), "0." + std::string(400, '1'),
                                 "-2." + std::string(320, '5'),
                                 "0." + std::string(20, '0') + std::string(350, '7'),
                                 "0." + std::string(400, '0') + "9"};
    for (const std::string& text : texts)
    {
        int consumed = -1;
        const float value = SimpleStringToFloat(text.c_str(), &consumed);
        EXPECT_EQ(static_cast<int>(text.size()), consumed) << text.size();
        EXPECT_FLOAT_EQ(strtof(text.c_str(), nullptr), value) << text.substr(0, 30);
    }
}

TEST(StringFormat, FormatStringAndLabels)
{
    core::string s = FormatString("%s=%d", "answer", 42);
    EXPECT_EQ("answer=42", s);
    EXPECT_EQ(kMemString, s.get_memory_label());
    core::string t = FormatStringTemp("%05.1f", 3.14159);
    EXPECT_EQ("003.1", t);
    EXPECT_EQ(kMemTempAlloc, t.get_memory_label());
}

TEST(StringFormat, LongOutputIsCutToTheBuffer)
{
    std::string longText(20000, 'x');
    core::string s = FormatString("%s", longText.c_str());
    EXPECT_EQ(kFormatStringBufferSize - 1, s.size());
    EXPECT_EQ(longText.substr(0, kFormatStringBufferSize - 1), ToStd(s));
}

TEST(StringFormat, FormatToBufferReportsTheFullLength)
{
    char buffer[8];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(11, FormatToBuffer(buffer, sizeof(buffer), "%s-%d", "abcdef", 1234));
    EXPECT_STREQ("abcdef-", buffer);
    EXPECT_EQ(3, FormatToBuffer(nullptr, 0, "%d", 123));
}

TEST(StringFormat, FormatBytesThresholds)
{
    struct Case
    {
        int64_t bytes;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "Unknown"},
        {INT64_MIN, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1536, "1.5 KB"},
        {0x7FFFF, "512.0 KB"},
        {0x80000, "0.5 MB"},
        {1048576, "1.0 MB"},
        {1048576 + 1023, "1.0 MB"}, // whole KiB first: 1024 / 1024
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1073741824, "1.00 GB"},
        {1099511627776LL, "1024.00 GB"},
    };
    for (const Case& c : cases)
    {
        core::string s = FormatBytes(c.bytes);
        EXPECT_EQ(c.expected, ToStd(s)) << c.bytes;
        EXPECT_EQ(kMemTempAlloc, s.get_memory_label());
    }
}

TEST(StringFormat, FormatWithArguments)
{
    struct Case
    {
        const char* message;
        const char* arg0;
        const char* arg1;
        const char* expected;
    };
    const Case cases[] = {
        {"Hello {0}!", "world", nullptr, "Hello world!"},
        {"{0} {1} {{x", "a", nullptr, "a {1} {x"},        // missing argument stays, doubled brace halves
        {"{1}-{0}", "a", "b", "b-a"},
        {"{0}{0}", "ab", nullptr, "abab"},
        {"{12}", "a", "b", "b"},                           // one digit decides; up to the closing brace is replaced
        {"{x}y", "a", nullptr, "y"},                        // not a digit: dropped
        {"a}b}}c", "z", nullptr, "a}b}c"},                  // a lone closing brace is copied
        {"open {0", "end", nullptr, "open end"},            // no closing brace: the rest is the placeholder
        {"open {7 rest", "a", nullptr, "open {7 rest"},
        {"{", "a", nullptr, ""},
        {"{{0}}", "a", nullptr, "{0}"},
        {"", "a", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        core::string s = FormatWithArguments(c.message, c.arg0, c.arg1, static_cast<const char*>(nullptr));
        EXPECT_EQ(c.expected, ToStd(s)) << c.message;
        EXPECT_EQ(kMemString, s.get_memory_label());
    }

    // Without arguments the message comes back untouched, braces included.
    EXPECT_EQ("a {{b}} {0}", ToStd(FormatWithArguments("a {{b}} {0}", static_cast<const char*>(nullptr))));

    // Ten arguments at most.
    core::string ten = FormatWithArguments("{9}{0}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                           static_cast<const char*>(nullptr));
    EXPECT_EQ("90", ten);

    // A result longer than any stack buffer.
    std::string big(5000, 'q');
    core::string large = FormatWithArguments("<{0}>", big.c_str(), static_cast<const char*>(nullptr));
    EXPECT_EQ("<" + big + ">", ToStd(large));
}
