#pragma once
// The on-screen keyboard of the process: the text of the current input, its status and the keyboard's
// settings. The engine configures it, shows and dismisses it and polls it every frame through the C
// entry points (VelmoKeyboard...); the host delivers typed text and the Done button to it.
//
// Status: 0 visible (editing), 1 done, 2 canceled, 3 lost focus. One input goes: configured (status 0,
// active) -> shown -> ended with 1 (Done or return), 2 (Cancel) or 3 (dismissed by the engine); an
// ended status is never overwritten by another ending. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include "Platform/Host/HostApplication.h"

enum KeyboardStatus : int
{
    kKeyboardVisible = 0,
    kKeyboardDone = 1,
    kKeyboardCanceled = 2,
    kKeyboardLostFocus = 3,
};

// Platform values of the keyboard's settings.
struct KeyboardTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0; // 0 default, 1 no autocorrection
    int64_t appearance = 0;         // 0 default, 1 alert
    int64_t capitalization = 2;     // 0 none, 2 sentences
    bool secure = false;
};

// The engine's keyboard type 0..10 as the platform's (8 becomes the default keyboard 0); types outside
// 0..10 are taken as the default keyboard.
int64_t PlatformKeyboardType(int engineType);
// Capitalisation for a platform keyboard type: none for URL (3), e-mail (7) and web search (10).
int64_t CapitalizationForKeyboardType(int64_t keyboardType);
// Whether a keyboard of the type may hide its input field (types with a return key: 0, 1, 2, 3, 7, 9, 10).
bool KeyboardTypeMayHideInput(int64_t keyboardType);
// Height in points of the multi-line edit view on a screen of the given density.
int MultilineEditHeight(float screenDpi);

class KeyboardDelegate final : public HostTextInput
{
  public:
    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    // The one keyboard of the process, or null while there is none.
    static KeyboardDelegate* Instance();
    // The keyboard, made when there is none yet (the engine's configure, assign and copy calls).
    static KeyboardDelegate& InstanceOrCreate();

    // A new input (the previous one, if active, is hidden first with its status unchanged).
    void SetKeyboardParams(const char* text, const char* placeholder, const KeyboardTraits& traits, bool multiline);
    void Show();
    void Hide();
    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();
    // The platform took the keyboard away (ignored during a rotation).
    void SystemHideKeyboard();
    void SetHideInputRequest(bool hide);
    void StartReorientation();
    void FinishReorientation();

    // Typed text goes to the end of the input; a text holding an emoji is refused whole.
    void InsertText(std::string_view utf8) override;
    void DoneButton() override { TextInputDone(); }

    // The initial text after a cancel, the current text otherwise.
    const std::string& GetText() const;
    void SetText(const char* text);
    // Caret and selection in UTF-16 units: the caret sits at the end of the text.
    void QuerySelection(int* location, int* length) const;

    bool IsActive() const { return m_Active; }
    int GetStatus() const { return m_Status; }
    bool IsShown() const { return m_Shown; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsMultiline() const { return m_Multiline; }
    const KeyboardTraits& GetTraits() const { return m_Traits; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

  private:
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);

    std::string m_InitialText;
    std::string m_Text;
    std::string m_Placeholder;
    KeyboardTraits m_Traits;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Rotating = false;
    bool m_Shown = false;
    int m_Status = kKeyboardVisible;
    bool m_HideInputRequested = false;
    bool m_HideInputChanged = false;
};
