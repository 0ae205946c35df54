// Managed strings: UTF-8 <-> UTF-16 against byte tables written from the Unicode encoding forms.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Korlex/String.h"

using namespace Korlex;

namespace
{
struct Utf8Case
{
    const char* label;
    std::string utf8;
    std::u16string utf16;
};

// Valid texts and the lenient forms: lone surrogates as their 3-byte form, embedded NULs kept.
const Utf8Case kRoundTrips[] = {
    {"empty", "", u""},
    {"ascii", "Velmo", u"Velmo"},
    {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes to a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"embedded NULs", std::string("a\0b\0", 4), std::u16string(u"a\0b\0", 4)},
    {"lone high surrogate", "x\xED\xA0\x80y", std::u16string{u'x', char16_t(0xD800), u'y'}},
    {"lone low surrogate at the end", "\xED\xBF\xBF", std::u16string{char16_t(0xDFFF)}},
    {"reversed pair stays two units", "\xED\xB0\x80\xED\xA0\x80", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
    {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

TEST(KorlexString, RoundTripsUtf8AndUtf16)
{
    for (const Utf8Case& c : kRoundTrips)
    {
        SCOPED_TRACE(c.label);
        String* string = NewStringFromUtf8(c.utf8);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(string->GetLength(), static_cast<int32_t>(c.utf16.size()));
        EXPECT_EQ(std::u16string(string->View()), c.utf16);
        EXPECT_EQ(string->GetChars()[string->GetLength()], u'\0');
        EXPECT_EQ(ToUtf8(string), c.utf8);
        EXPECT_EQ(ToUtf8(NewString(c.utf16)), c.utf8);
    }
}

// Bytes that start no valid sequence give one U+FFFD each and decoding goes on after them.
const Utf8Case kMalformed[] = {
    {"stray continuation", "a\x80z", u"a\uFFFDz"},
    {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"truncated at the end", "ok\xE2\x82", u"ok\uFFFD\uFFFD"},
    {"invalid lead", "\xFF!", u"\uFFFD!"},
};

TEST(KorlexString, MalformedUtf8BecomesReplacementCharacters)
{
    for (const Utf8Case& c : kMalformed)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(std::u16string(NewStringFromUtf8(c.utf8)->View()), c.utf16);
    }
}

TEST(KorlexString, NullAndTerminatedForms)
{
    EXPECT_EQ(NewStringFromUtf8(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(ToUtf8(nullptr), "");
    // The terminated form stops at the first NUL; the counted form keeps it.
    EXPECT_EQ(NewStringFromUtf8("ab\0cd")->GetLength(), 2);
    EXPECT_EQ(NewStringFromUtf8("ab\0cd", 5)->GetLength(), 5);
}

TEST(KorlexString, LongStringsAroundTheStackLimit)
{
    for (size_t units : {499u, 500u, 4000u})
    {
        std::string utf8;
        std::u16string utf16;
        for (size_t i = 0; i < units; ++i)
        {
            utf8 += (i % 3 == 0) ? "\xED\xA0\x80" : "\xC3\xA9";
            utf16 += (i % 3 == 0) ? char16_t(0xD800) : char16_t(0xE9);
        }
        String* string = NewStringFromUtf8(utf8);
        EXPECT_EQ(std::u16string(string->View()), utf16);
        EXPECT_EQ(ToUtf8(string), utf8);
    }
}

TEST(KorlexString, EqualityIsOrdinal)
{
    EXPECT_TRUE(StringEquals(NewStringFromUtf8("abc"), NewStringFromUtf8("abc")));
    EXPECT_FALSE(StringEquals(NewStringFromUtf8("abc"), NewStringFromUtf8("ABC")));
    EXPECT_FALSE(StringEquals(NewStringFromUtf8(""), nullptr));
    EXPECT_TRUE(StringEquals(nullptr, nullptr));
}
} // namespace
