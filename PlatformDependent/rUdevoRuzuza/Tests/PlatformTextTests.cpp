#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "PlatformDependent/rUdevoRuzuza/PlatformText.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
TEST(PlatformText, UTF8Validity)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9t\xc3\xa9", true},
        {"\xe5\x90\x8d", true},
        {"\xf0\x9f\x98\x80", true},     // U+1F600
        {"\xf4\x8f\xbf\xbf", true},     // U+10FFFF
        {std::string("a\0b", 3), true}, // NUL is a character
        {"\xff\xfe", false},            // never in UTF-8
        {"\x80", false},                // stray continuation
        {"\xc3", false},                // cut short
        {"\xe5\x90", false},
        {"\xc0\xaf", false}, // overlong "/"
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},     // encoded surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsValidUTF8(c.text)) << testing::PrintToString(c.text);
}

TEST(PlatformText, ConversionsNeverGiveMissingText)
{
    EXPECT_EQ("", CStringToPlatformText(nullptr));
    EXPECT_EQ("", CStringToPlatformText("\xff\xfe"));
    EXPECT_EQ("\xc3\xa9t\xc3\xa9", CStringToPlatformText("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ("ab", CoreStringToPlatformText(core::string("ab\0cd", 5, kMemString)));

    core::string none = PlatformTextToCoreString(nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(kMemString, none.get_memory_label());
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ("ab", PlatformTextToCoreString(&withNul));
    const std::string invalid("\xc3");
    EXPECT_TRUE(PlatformTextToCoreString(&invalid).empty());
}

TEST(PlatformText, EngineStringOperations)
{
    core::string text("\xc3\x80"
                      "B",
                      kMemString); // capital A with grave accent, then B
    ToLowerInPlace(text);
    EXPECT_EQ("\xc3\x80"
              "b",
              text);
    EXPECT_EQ(3u, text.size());
    EXPECT_TRUE(core::string("same", kMemString) == core::string("same", kMemFile));
    EXPECT_TRUE(core::string(kMemString) == core::string(kMemFile));
    EXPECT_FALSE(core::string("a\0b", 3, kMemString) == core::string("a\0c", 3, kMemString));
    core::string counted("x\0y", 3, kMemFile);
    EXPECT_EQ(3u, counted.size());
    EXPECT_EQ(kMemFile, counted.get_memory_label());
}

TEST(PlatformText, ExecutableAndLoadedImages)
{
    const core::string executable = GetExecutablePath();
    ASSERT_FALSE(executable.empty());
    EXPECT_TRUE(std::filesystem::equivalent(executable.c_str(), "/proc/self/exe"));
    const std::vector<core::string> images = GetLoadedImageNames();
    EXPECT_FALSE(images.empty());
    bool hasC = false;
    for (const core::string& image : images)
    {
        EXPECT_FALSE(image.empty());
        EXPECT_FALSE(image == executable);
        hasC = hasC || image.view().find("libc.so") != std::string_view::npos;
    }
    EXPECT_TRUE(hasC);
}
} // namespace
