// The key-name table: hand-written rows from every range, then the rules that hold for all 670 codes,
// checked against the lists of key codes that scripts' KeyCode constants carry and the codes named
// without a constant.
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Runtime/Input/KeyNames.h"

namespace KeyNamesTests
{
struct CodeRange
{
    int first;
    int last;
};

std::set<int> Codes(std::initializer_list<CodeRange> ranges)
{
    std::set<int> codes;
    for (const CodeRange& range : ranges)
        for (int code = range.first; code <= range.last; ++code)
            codes.insert(code);
    return codes;
}

// The values of the KeyCode constants (309 and 310 carry two constants each; counted once here).
std::set<int> ConstantCodes()
{
    return Codes({{0, 0},
                  {8, 9},
                  {12, 13},
                  {19, 19},
                  {27, 27},
                  {32, 36},
                  {38, 64},
                  {91, 122},
                  {127, 127},
                  {256, 296},
                  {300, 313},
                  {315, 319},
                  {323, 509}});
}

// Codes that have a name but no constant.
std::set<int> NamedCodesWithoutConstant()
{
    return Codes({{160, 255}, {314, 314}, {320, 322}, {510, 669}});
}

TEST(KeyNamesTest, SampleRowsOfEveryRange)
{
    const std::vector<std::pair<int, const char*>> rows = {
        {0, ""},
        {8, "backspace"},
        {9, "tab"},
        {12, "clear"},
        {13, "return"},
        {19, "pause"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {34, "\""},
        {36, "$"},
        {38, "&"},
        {39, "'"},
        {44, ","},
        {48, "0"},
        {57, "9"},
        {58, ":"},
        {64, "@"},
        {91, "["},
        {92, "\\"},
        {93, "]"},
        {94, "^"},
        {95, "_"},
        {96, "`"},
        {97, "a"},
        {113, "q"},
        {122, "z"},
        {127, "delete"},
        {160, "world 0"},
        {161, "world 1"},
        {200, "world 40"},
        {255, "world 95"},
        {256, "[0]"},
        {261, "[5]"},
        {265, "[9]"},
        {266, "[.]"},
        {267, "[/]"},
        {268, "[*]"},
        {269, "[-]"},
        {270, "[+]"},
        {271, "enter"},
        {272, "equals"},
        {273, "up"},
        {274, "down"},
        {275, "right"},
        {276, "left"},
        {277, "insert"},
        {278, "home"},
        {279, "end"},
        {280, "page up"},
        {281, "page down"},
        {282, "f1"},
        {290, "f9"},
        {291, "f10"},
        {296, "f15"},
        {300, "numlock"},
        {301, "caps lock"},
        {302, "scroll lock"},
        {303, "right shift"},
        {304, "left shift"},
        {305, "right ctrl"},
        {306, "left ctrl"},
        {307, "right alt"},
        {308, "left alt"},
        {309, "right cmd"},
        {310, "left cmd"},
        {311, "left super"},
        {312, "right super"},
        {313, "alt gr"},
        {314, "compose"},
        {315, "help"},
        {316, "print screen"},
        {317, "sys req"},
        {318, "break"},
        {319, "menu"},
        {320, "power"},
        {321, "euro"},
        {322, "undo"},
        {323, "mouse 0"},
        {326, "mouse 3"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {339, "joystick button 9"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {369, "joystick 1 button 19"},
        {370, "joystick 2 button 0"},
        {409, "joystick 3 button 19"},
        {509, "joystick 8 button 19"},
        {510, "joystick 9 button 0"},
        {529, "joystick 9 button 19"},
        {530, "joystick 10 button 0"},
        {650, "joystick 16 button 0"},
        {669, "joystick 16 button 19"},
    };
    for (const auto& [code, name] : rows)
    {
        EXPECT_STREQ(name, KeyCodeToName(code)) << code;
        EXPECT_EQ(name[0] != '\0' ? code : 0, KeyNameToCode(name)) << name;
    }
}

TEST(KeyNamesTest, NamedCodesAreTheConstantsAndTheListedCodesWithoutConstants)
{
    std::set<int> expected = ConstantCodes();
    expected.erase(0);
    const std::set<int> extra = NamedCodesWithoutConstant();
    expected.insert(extra.begin(), extra.end());
    EXPECT_EQ(319u, ConstantCodes().size());

    std::set<int> named;
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (KeyCodeToName(code)[0] != '\0')
            named.insert(code);
    EXPECT_EQ(expected, named);

    // The codes without a name, as a list of their own.
    const std::set<int> unnamed = Codes({{0, 7},
                                         {10, 11},
                                         {14, 18},
                                         {20, 26},
                                         {28, 31},
                                         {37, 37},
                                         {65, 90},
                                         {123, 126},
                                         {128, 159},
                                         {297, 299}});
    EXPECT_EQ(static_cast<size_t>(kKeyCodeCount), named.size() + unnamed.size());
    for (int code : unnamed)
        EXPECT_EQ(0u, named.count(code)) << code;
}

TEST(KeyNamesTest, EveryNameIsUniqueLowerCasePrintableAndFindsItsCode)
{
    std::set<std::string> seen;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string name = KeyCodeToName(code);
        if (name.empty())
            continue;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(code, KeyNameToCode(name)) << name;
        for (char c : name)
        {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << code;
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << name;
        }
        // No surrounding spaces, single spaces inside.
        EXPECT_NE(' ', name.front()) << code;
        EXPECT_NE(' ', name.back()) << code;
        EXPECT_EQ(std::string::npos, name.find("  ")) << code;
    }
}

TEST(KeyNamesTest, SingleCharacterNamesAreTheirAsciiCode)
{
    for (int code : Codes({{33, 36}, {38, 64}, {91, 122}}))
        EXPECT_EQ(std::string(1, static_cast<char>(code)), KeyCodeToName(code)) << code;
}

TEST(KeyNamesTest, JoystickButtonsFollowTheirNamePatterns)
{
    for (int button = 0; button < 20; ++button)
        EXPECT_EQ("joystick button " + std::to_string(button), KeyCodeToName(330 + button));
    for (int joystick = 1; joystick <= 16; ++joystick)
        for (int button = 0; button < 20; ++button)
            EXPECT_EQ("joystick " + std::to_string(joystick) + " button " + std::to_string(button),
                      KeyCodeToName(350 + 20 * (joystick - 1) + button));
}

TEST(KeyNamesTest, UnknownNamesAndCodesOutsideTheRange)
{
    // Byte for byte: case, spacing and near misses name nothing.
    for (const char* name :
         {"", "A", "Space", " space", "space ", "SPACE", "%", "mouse 7", "world 96", "f16", "f0", "[10]",
          "joystick button 20", "joystick 0 button 0", "joystick 17 button 0", "joystick 1 button 20",
          "joystick  1 button 0", "left  shift", "leftshift"})
        EXPECT_EQ(0, KeyNameToCode(name)) << '"' << name << '"';
    // A name followed by more bytes is another name.
    EXPECT_EQ(0, KeyNameToCode(std::string_view("a\0", 2)));
    EXPECT_EQ(97, KeyNameToCode(std::string_view("ab", 1)));
    EXPECT_EQ(0, StringToKey(nullptr));
    EXPECT_EQ(0, StringToKey(""));
    EXPECT_EQ(323, StringToKey("mouse 0"));
    for (int code : {-1, 670, 100000, -2147483647 - 1})
        EXPECT_STREQ("", KeyCodeToName(code)) << code;
}
} // namespace KeyNamesTests
