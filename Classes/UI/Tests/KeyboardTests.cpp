// The on-screen keyboard: the mapping of the engine's settings, the input status as inputs end, the text
// read back, hiding the input field, and the emoji filter.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Classes/ShellFunctions.h"
#include "Classes/UI/EmojiFilter.h"
#include "Classes/UI/Keyboard.h"
#include "Runtime/Testing/LogCapture.h"

class KeyboardTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        VelmoKeyboardHideInputField(0);
        keyboard = std::make_unique<KeyboardDelegate>();
    }
    void TearDown() override { VelmoKeyboardHideInputField(0); }

    // Configures and shows a one-line input as the engine does.
    void Open(int type, const char* text, bool multiline = false)
    {
        VelmoKeyboardConfigure(type, 1, multiline ? 1 : 0, 0, 0, text, "placeholder");
        VelmoKeyboardPresent();
    }

    std::unique_ptr<KeyboardDelegate> keyboard;
};

TEST(KeyboardMapping, TypesCapitalisationAndHiddenInput)
{
    struct Case
    {
        int engineType;
        int64_t platformType;
        int64_t capitalization;
        bool mayHide;
    };
    const Case cases[] = {
        {0, 0, 2, true},  {1, 1, 2, true},  {2, 2, 2, true},   {3, 3, 0, true},  {4, 4, 2, false}, {5, 5, 2, false},
        {6, 6, 2, false}, {7, 7, 0, true},  {8, 0, 2, true},   {9, 9, 2, true},  {10, 10, 0, true}, {11, 0, 2, true},
        {-1, 0, 2, true},
    };
    for (const Case& c : cases)
    {
        const int64_t platform = PlatformKeyboardType(c.engineType);
        EXPECT_EQ(c.platformType, platform) << c.engineType;
        EXPECT_EQ(c.capitalization, CapitalizationForKeyboardType(platform)) << c.engineType;
        EXPECT_EQ(c.mayHide, KeyboardTypeMayHideInput(platform)) << c.engineType;
    }
    EXPECT_EQ(75, MultilineEditHeight(326.0f));
    EXPECT_EQ(100, MultilineEditHeight(264.0f));
    EXPECT_EQ(100, MultilineEditHeight(300.0f));
}

TEST_F(KeyboardTest, ConfigureMapsTheEnginesFlags)
{
    VelmoKeyboardConfigure(8, 0, 0, 1, 1, "abc", "hint");
    EXPECT_EQ(0, keyboard->GetTraits().keyboardType);
    EXPECT_EQ(1, keyboard->GetTraits().autocorrectionType);
    EXPECT_EQ(1, keyboard->GetTraits().appearance);
    EXPECT_TRUE(keyboard->GetTraits().secure);
    EXPECT_EQ("hint", keyboard->GetPlaceholder());
    VelmoKeyboardConfigure(3, 1, 1, 0, 0, nullptr, "hint");
    EXPECT_EQ(0, keyboard->GetTraits().autocorrectionType);
    EXPECT_EQ(0, keyboard->GetTraits().appearance);
    EXPECT_EQ(0, keyboard->GetTraits().capitalization);
    EXPECT_EQ("", keyboard->GetPlaceholder()) << "a multi-line input has no placeholder";
}

TEST_F(KeyboardTest, StatusAsInputsEnd)
{
    // Typing then Done: status 1 and the typed text; a later dismissal keeps 1.
    Open(0, "ab");
    EXPECT_TRUE(VelmoKeyboardQueryActive());
    EXPECT_EQ(kKeyboardVisible, VelmoKeyboardQueryStatus());
    keyboard->InsertText("cd");
    keyboard->DoneButton();
    EXPECT_EQ(kKeyboardDone, VelmoKeyboardQueryStatus());
    EXPECT_TRUE(VelmoKeyboardQueryDone());
    EXPECT_STREQ("abcd", VelmoKeyboardCopyText());
    VelmoKeyboardDismiss();
    EXPECT_EQ(kKeyboardDone, VelmoKeyboardQueryStatus());

    // Typing then Cancel: status 2 and the initial text.
    Open(0, "ab");
    keyboard->InsertText("xyz");
    keyboard->TextInputCancel();
    EXPECT_EQ(kKeyboardCanceled, VelmoKeyboardQueryStatus());
    EXPECT_TRUE(VelmoKeyboardQueryCanceled());
    EXPECT_STREQ("ab", VelmoKeyboardCopyText());

    // Dismissed while editing: lost focus.
    Open(0, nullptr);
    VelmoKeyboardDismiss();
    EXPECT_EQ(kKeyboardLostFocus, VelmoKeyboardQueryStatus());
    EXPECT_FALSE(VelmoKeyboardQueryCanceled());

    // A null text starts empty, and canceling it reads back empty.
    Open(0, nullptr);
    keyboard->TextInputCancel();
    EXPECT_STREQ("", VelmoKeyboardCopyText());

    // A new input while one is active starts over at status 0.
    Open(0, "one");
    Open(0, "two");
    EXPECT_EQ(kKeyboardVisible, VelmoKeyboardQueryStatus());
    EXPECT_STREQ("two", VelmoKeyboardCopyText());
}

TEST_F(KeyboardTest, TheReturnKeyEndsAOneLineInputButNotAMultiLineOne)
{
    Open(0, "");
    keyboard->InsertText("line\nrest");
    EXPECT_EQ(kKeyboardDone, VelmoKeyboardQueryStatus());
    EXPECT_STREQ("line", VelmoKeyboardCopyText());
    // Text after the input ended is ignored.
    LogCapture capture(LogCapture::kCaptureConsole);
    keyboard->InsertText("more");
    EXPECT_EQ(1, capture.Count("no input is being edited"));
    EXPECT_STREQ("line", VelmoKeyboardCopyText());

    Open(0, "", true);
    keyboard->InsertText("a\nb");
    EXPECT_EQ(kKeyboardVisible, VelmoKeyboardQueryStatus());
    EXPECT_STREQ("a\nb", VelmoKeyboardCopyText());
    int location = -1, length = -1;
    VelmoKeyboardQuerySelection(&location, &length);
    EXPECT_EQ(3, location);
    EXPECT_EQ(0, length);
}

TEST_F(KeyboardTest, TypedEmojiAreRefusedWhole)
{
    Open(0, "");
    keyboard->InsertText("a\u2764");
    keyboard->InsertText("ok");
    keyboard->InsertText("\u4E2D\u6587");
    EXPECT_STREQ("ok\u4E2D\u6587", VelmoKeyboardCopyText());
    int location = 0;
    VelmoKeyboardQuerySelection(&location, nullptr);
    EXPECT_EQ(4, location) << "UTF-16 units";
}

TEST_F(KeyboardTest, HidingTheInputFieldOnlyForKeyboardsWithAReturnKey)
{
    VelmoKeyboardHideInputField(1);
    Open(0, "");
    EXPECT_TRUE(keyboard->IsInputHidden());
    Open(4, "");
    EXPECT_FALSE(keyboard->IsInputHidden()) << "a number pad keeps its field";
    VelmoKeyboardHideInputField(0);
    EXPECT_FALSE(keyboard->IsInputHidden());
}

TEST_F(KeyboardTest, TheSystemHidingTheKeyboardDuringARotationChangesNothing)
{
    Open(0, "");
    keyboard->StartReorientation();
    keyboard->SystemHideKeyboard();
    EXPECT_TRUE(keyboard->IsActive());
    EXPECT_TRUE(keyboard->IsShown());
    keyboard->FinishReorientation();
    keyboard->SystemHideKeyboard();
    EXPECT_EQ(kKeyboardVisible, keyboard->GetStatus());
}

TEST(KeyboardWithoutObject, QueriesAnswerFixedValues)
{
    ASSERT_EQ(nullptr, KeyboardDelegate::Instance());
    EXPECT_FALSE(VelmoKeyboardQueryExists());
    EXPECT_FALSE(VelmoKeyboardQueryActive());
    EXPECT_FALSE(VelmoKeyboardQueryDone());
    EXPECT_FALSE(VelmoKeyboardQueryCanceled());
    EXPECT_EQ(2, VelmoKeyboardQueryStatus());
    int location = 5, length = 5;
    VelmoKeyboardQuerySelection(&location, &length);
    EXPECT_EQ(0, location);
    EXPECT_EQ(0, length);
    // Configuring makes the keyboard.
    VelmoKeyboardConfigure(0, 0, 0, 0, 0, "x", "");
    ASSERT_NE(nullptr, KeyboardDelegate::Instance());
    EXPECT_STREQ("x", VelmoKeyboardCopyText());
    delete KeyboardDelegate::Instance();
}

TEST(EmojiFilter, Sequences)
{
    struct Case
    {
        std::u16string text;
        bool emoji;
    };
    const Case cases[] = {
        {u"hello", false},
        {u"\u4E2D\u6587\uD55C\uAE00", false},   // CJK and Hangul
        {u"a\u2764", true},                      // a listed symbol after a letter
        {u"\u00A9", true},
        {u"\u00AE", true},
        {u"\u3299", true},
        {u"\u2123", false},                      // next to a listed symbol
        {u"1\u20E3", true},                      // keycap
        {u"#\u20E3", true},
        {u"1\uFE0F\u20E3", false},               // the keycap is not the second unit
        {u"\U0001F600", true},                   // U+1F600
        {u"\U0001D000", true},
        {u"\U0001F9FF", true},
        {u"\U0001FA00", false},                  // past the range
        {u"\U00020000", false},                  // a CJK extension character
        {std::u16string(1, char16_t(0xD83D)), false}, // a lone high surrogate
        {u"x" + std::u16string(1, char16_t(0xD83D)), false},
        {u"e\u0301", false},                     // a letter with a combining accent
        {u"\u2764\uFE0F", true},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.emoji, ContainsEmoji(c.text)) << "case of " << c.text.size() << " units starting "
                                                  << (c.text.empty() ? 0 : static_cast<int>(c.text[0]));
    EXPECT_TRUE(IsEmojiSymbol(0x2194));
    EXPECT_TRUE(IsEmojiSymbol(0x2199));
    EXPECT_FALSE(IsEmojiSymbol(0x219A));
}

TEST(EmojiFilter, Utf8ToUtf16)
{
    EXPECT_EQ(u"a\u00E9\u4E2D\U0001F600", Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    // Ill-formed bytes become U+FFFD, one per bad byte; truncated sequences never read past the end.
    EXPECT_EQ(u"\uFFFD\uFFFDa", Utf8ToUtf16("\xC0\xAF" "a"));
    EXPECT_EQ(u"\uFFFD", Utf8ToUtf16("\xF0"));
    EXPECT_EQ(u"\uFFFD\uFFFD\uFFFD", Utf8ToUtf16("\xED\xA0\x80")); // an encoded surrogate
}
