#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/UTF16String.h"

namespace
{
std::u16string UTF16UnitsOf(const UTF16String& text)
{
    return std::u16string(text.GetText() != nullptr ? text.GetText() : u"",
                          static_cast<size_t>(text.GetLength()));
}
} // namespace

TEST(UTF16String, ConvertsUTF8IncludingCharactersOutsideTheBasicPlane)
{
    struct Case
    {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xe4\xb8\xad\xe6\x96\x87", u"\u4e2d\u6587"},
        {"\xf0\x9f\x98\x80!", u"\U0001F600!"}, // a surrogate pair
        {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},   // the last code point
    };
    for (const Case& c : cases)
    {
        const UTF16String text(c.utf8);
        EXPECT_EQ(c.units, UTF16UnitsOf(text)) << c.utf8;
        EXPECT_TRUE(text.IsOwned());
        EXPECT_EQ(kMemUTF16String, text.GetMemoryLabel());
        // And back.
        const core::string back = ConvertUTF16ToUTF8(text.GetText(), static_cast<size_t>(text.GetLength()));
        EXPECT_EQ(std::string(c.utf8), std::string(back.view()));
    }
}

TEST(UTF16String, MalformedUTF8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"\x80"
         "a",
         u"\uFFFD"
         "a"},                                             // stray continuation byte
        {"\xc3", u"\uFFFD"},                               // truncated sequence
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                     // overlong form of '/'
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xff", u"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        const UTF16String text(c.utf8.data(), c.utf8.size(), kMemUTF16String);
        EXPECT_EQ(c.units, UTF16UnitsOf(text));
    }
}

TEST(UTF16String, EmptyTextHasNoUnits)
{
    const UTF16String empty("");
    EXPECT_EQ(nullptr, empty.GetText());
    EXPECT_EQ(0, empty.GetLength());
    EXPECT_FALSE(empty.IsOwned());
    const UTF16String none(static_cast<const char*>(nullptr));
    EXPECT_EQ(0, none.GetLength());
}

TEST(UTF16String, CopiesOwnTheirUnitsBorrowedTextIsNotOwned)
{
    const std::u16string managed = u"borrowed \U0001F600";
    UTF16String borrowed(kMemFont);
    borrowed.Borrow(managed.data(), static_cast<int32_t>(managed.size()));
    EXPECT_FALSE(borrowed.IsOwned());
    EXPECT_EQ(managed.data(), borrowed.GetText());

    const UTF16String copy(borrowed);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_NE(managed.data(), copy.GetText());
    EXPECT_EQ(managed, UTF16UnitsOf(copy));
    EXPECT_EQ(kMemFont, copy.GetMemoryLabel());

    UTF16String assigned("to be replaced");
    assigned = copy;
    EXPECT_TRUE(assigned.IsOwned());
    EXPECT_EQ(managed, UTF16UnitsOf(assigned));

    // Self-assignment keeps the text.
    UTF16String& alias = assigned;
    assigned = alias;
    EXPECT_EQ(managed, UTF16UnitsOf(assigned));

    // Borrowing after owning gives the owned units back first (the sanitizer build sees a leak otherwise).
    assigned.Borrow(managed.data(), 3);
    EXPECT_FALSE(assigned.IsOwned());
    EXPECT_EQ(u"bor", UTF16UnitsOf(assigned));
}

TEST(UTF16String, UnpairedSurrogatesBecomeReplacementCharacterInUTF8)
{
    const char16_t units[] = {u'a', char16_t(0xDC00), char16_t(0xD83D)};
    EXPECT_EQ(std::string("a\xef\xbf\xbd\xef\xbf\xbd"), std::string(ConvertUTF16ToUTF8(units, 3).view()));
}
