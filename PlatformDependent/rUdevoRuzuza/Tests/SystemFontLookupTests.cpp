#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include "PlatformDependent/rUdevoRuzuza/SystemFontLookup.h"
#include "Runtime/Testing/CommandOutput.h"

#if defined(VELMO_ASAN)
// fontconfig 2.14 loses a few bytes of its configuration when it is first loaded and looked up; the
// leak checker is told to overlook the library's own allocations.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace
{
// fontconfig's own command-line tools are the reference for what is installed.
std::string FcMatchFile(const std::string& pattern)
{
    bool ok = false;
    std::string file = CommandOutput("fc-match -f '%{file}' '" + pattern + "' 2>/dev/null", &ok);
    return ok ? file : std::string();
}

bool IsEmpty(const SystemFontInfo& info)
{
    return info.name.empty() && info.family.empty() && info.style.empty() && info.path.empty() &&
           info.bold == 0 && info.italic == 0;
}

TEST(SystemFontLookup, GenericFamiliesGiveARealFile)
{
    for (const char* generic : {"sans-serif", "serif", "monospace", "Sans-Serif"})
    {
        SystemFontInfo info = FindSystemFont(generic, false, 0);
        ASSERT_FALSE(info.path.empty()) << generic;
        EXPECT_TRUE(std::filesystem::is_regular_file(info.path.c_str())) << info.path.c_str();
        EXPECT_EQ(FcMatchFile(generic), info.path.c_str()) << generic;
        EXPECT_FALSE(info.family.empty()) << generic;
        EXPECT_FALSE(info.name.empty()) << generic;
        EXPECT_EQ(0, info.bold) << generic;
    }
}

TEST(SystemFontLookup, TraitsSelectTheFaceOfTheFamily)
{
    const std::string family = FindSystemFont("sans-serif", false, 0).family.c_str();
    ASSERT_FALSE(family.empty());
    struct Case
    {
        bool bold;
        uint32_t traits;
        const char* fcStyle;
        uint8_t isBold, isItalic;
    };
    const Case cases[] = {
        {false, 0, "", 0, 0},
        {true, 0, ":bold", 1, 0},
        {false, kSystemFontBold, ":bold", 1, 0},
        {false, kSystemFontItalic, ":italic", 0, 1},
        {true, kSystemFontItalic, ":bold:italic", 1, 1},
    };
    for (const Case& c : cases)
    {
        SystemFontInfo info = FindSystemFont(family, c.bold, c.traits);
        EXPECT_EQ(family, info.family.c_str()) << c.fcStyle;
        EXPECT_EQ(FcMatchFile(family + c.fcStyle), info.path.c_str()) << c.fcStyle;
        EXPECT_EQ(c.isBold, info.bold) << c.fcStyle;
        EXPECT_EQ(c.isItalic, info.italic) << c.fcStyle;
    }
}

TEST(SystemFontLookup, AFamilyThatIsNotInstalledGivesTheEmptyRecord)
{
    for (const char* family : {"No Such Family 12345", "", "Helvetica Neue Imaginary"})
        EXPECT_TRUE(IsEmpty(FindSystemFont(family, true, kSystemFontItalic))) << family;
    EXPECT_TRUE(IsEmpty(FindSystemFont(std::string_view("DejaVu Sans\0x", 13), false, 0)));
}

TEST(SystemFontLookup, TheListHasEveryInstalledFontGroupedByFamily)
{
    bool ok = false;
    std::string listed = CommandOutput("fc-list -f '%{file}\\n' 2>/dev/null", &ok);
    ASSERT_TRUE(ok);
    std::multiset<std::string> expected;
    for (size_t start = 0, end; (end = listed.find('\n', start)) != std::string::npos; start = end + 1)
        expected.insert(listed.substr(start, end - start));
    std::vector<SystemFontInfo> fonts = ListSystemFonts();
    std::multiset<std::string> files;
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        files.insert(fonts[i].path.c_str());
        if (i > 0)
        {
            const int family = fonts[i - 1].family.view().compare(fonts[i].family.view());
            EXPECT_TRUE(family < 0 || (family == 0 && fonts[i - 1].name.view() <= fonts[i].name.view())) << i;
        }
    }
    EXPECT_EQ(expected, files);
}

TEST(SystemFontLookup, GenericNames)
{
    const struct
    {
        const char* name;
        bool generic;
    } cases[] = {{"sans-serif", true},   {"MONOSPACE", true}, {"serif", true},
                 {"DejaVu Sans", false}, {"", false},         {"sans-serif2", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.generic, IsGenericFontFamily(c.name)) << c.name;
}
} // namespace
