#include "Classes/UI/Keyboard.h"
#include <string>
#include "Classes/ShellFunctions.h"
#include "Classes/UI/EmojiFilter.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
KeyboardDelegate* gKeyboard = nullptr;
// The hide-input request outlives keyboards: the engine may set it before one exists.
bool gHideInputRequested = false;
bool gHideInputChanged = false;
// The text handed to the engine by VelmoKeyboardCopyText, valid until the next call.
std::string gCopiedText;
} // namespace

int64_t PlatformKeyboardType(int engineType)
{
    if (engineType < 0 || engineType > 10 || engineType == 8)
        return 0;
    return engineType;
}

int64_t CapitalizationForKeyboardType(int64_t keyboardType)
{
    return keyboardType == 3 || keyboardType == 7 || keyboardType == 10 ? 0 : 2;
}

bool KeyboardTypeMayHideInput(int64_t keyboardType)
{
    switch (keyboardType)
    {
    case 0: case 1: case 2: case 3: case 7: case 9: case 10: return true;
    default: return false;
    }
}

int MultilineEditHeight(float screenDpi)
{
    return screenDpi > 300.0f ? 75 : 100;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (gKeyboard != nullptr)
    {
        AssertString("You can have only one instance of KeyboardDelegate");
        return;
    }
    gKeyboard = this;
}

KeyboardDelegate::~KeyboardDelegate()
{
    if (gKeyboard == this)
        gKeyboard = nullptr;
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    return gKeyboard;
}

KeyboardDelegate& KeyboardDelegate::InstanceOrCreate()
{
    // A keyboard made here lives for the rest of the process.
    if (gKeyboard == nullptr)
        new KeyboardDelegate();
    return *gKeyboard;
}

void KeyboardDelegate::SetKeyboardParams(const char* text, const char* placeholder, const KeyboardTraits& traits, bool multiline)
{
    if (m_Active)
        Hide();
    m_InitialText = text != nullptr ? text : "";
    m_Traits = traits;
    m_Traits.capitalization = CapitalizationForKeyboardType(traits.keyboardType);
    m_Multiline = multiline;
    m_Text = m_InitialText;
    m_Placeholder = !multiline && placeholder != nullptr ? placeholder : "";
    ShouldHideInput(gHideInputRequested);
    m_Status = kKeyboardVisible;
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    // The host's keyboard appears at once: the input becomes first responder and is placed.
    m_Shown = true;
    m_Active = true;
    UpdateInputHidden();
}

void KeyboardDelegate::Hide()
{
    m_Shown = false;
}

void KeyboardDelegate::TextInputDone()
{
    if (m_Status == kKeyboardVisible)
        m_Status = kKeyboardDone;
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    m_Status = kKeyboardCanceled;
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (m_Status == kKeyboardVisible)
        m_Status = kKeyboardLostFocus;
    Hide();
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_Shown;
    m_Shown = false;
}

void KeyboardDelegate::SetHideInputRequest(bool hide)
{
    gHideInputRequested = hide;
    gHideInputChanged = true;
    if (m_Active)
        UpdateInputHidden();
}

void KeyboardDelegate::StartReorientation()
{
    if (m_Active)
        m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    m_Rotating = false;
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (gHideInputChanged)
    {
        ShouldHideInput(gHideInputRequested);
        gHideInputChanged = false;
    }
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    m_InputHidden = KeyboardTypeMayHideInput(m_Traits.keyboardType) ? hide : false;
}

void KeyboardDelegate::InsertText(std::string_view utf8)
{
    if (!m_Shown || m_Status != kKeyboardVisible)
    {
        WarningString("keyboard: typed text ignored, no input is being edited");
        return;
    }
    if (ContainsEmoji(Utf8ToUtf16(utf8)))
        return;
    // A one-line input keeps its first line: the return key ends the input instead.
    if (!m_Multiline)
    {
        const size_t lineEnd = utf8.find_first_of("\r\n");
        m_Text.append(utf8.substr(0, lineEnd));
        if (lineEnd != std::string_view::npos)
            TextInputDone();
        return;
    }
    m_Text.append(utf8);
}

const std::string& KeyboardDelegate::GetText() const
{
    return m_Status == kKeyboardCanceled ? m_InitialText : m_Text;
}

void KeyboardDelegate::SetText(const char* text)
{
    m_Text = text != nullptr ? text : "";
}

void KeyboardDelegate::QuerySelection(int* location, int* length) const
{
    if (location != nullptr)
        *location = static_cast<int>(Utf8ToUtf16(m_Text).size());
    if (length != nullptr)
        *length = 0;
}

// The engine's keyboard entry points.
extern "C" {
void VelmoKeyboardConfigure(int keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                            const char* placeholder)
{
    KeyboardTraits traits;
    traits.keyboardType = PlatformKeyboardType(keyboardType);
    traits.autocorrectionType = autocorrection != 0 ? 0 : 1;
    traits.appearance = alert != 0 ? 1 : 0;
    traits.secure = secure != 0;
    KeyboardDelegate::InstanceOrCreate().SetKeyboardParams(text, placeholder, traits, multiline != 0);
}

void VelmoKeyboardPresent()
{
    if (gKeyboard != nullptr)
        gKeyboard->Show();
}

void VelmoKeyboardDismiss()
{
    if (gKeyboard != nullptr)
        gKeyboard->TextInputLostFocus();
}

void VelmoKeyboardAssignText(const char* text)
{
    KeyboardDelegate::InstanceOrCreate().SetText(text);
}

const char* VelmoKeyboardCopyText()
{
    gCopiedText = KeyboardDelegate::InstanceOrCreate().GetText();
    return gCopiedText.c_str();
}

bool VelmoKeyboardQueryActive()
{
    return gKeyboard != nullptr && gKeyboard->IsActive();
}

bool VelmoKeyboardQueryDone()
{
    return gKeyboard != nullptr && gKeyboard->GetStatus() != kKeyboardVisible;
}

bool VelmoKeyboardQueryCanceled()
{
    return gKeyboard != nullptr && gKeyboard->GetStatus() == kKeyboardCanceled;
}

int VelmoKeyboardQueryStatus()
{
    return gKeyboard != nullptr ? gKeyboard->GetStatus() : kKeyboardCanceled;
}

void VelmoKeyboardHideInputField(int hide)
{
    if (gKeyboard != nullptr)
        gKeyboard->SetHideInputRequest(hide != 0);
    else
    {
        gHideInputRequested = hide != 0;
        gHideInputChanged = true;
    }
}

bool VelmoKeyboardQueryExists()
{
    return gKeyboard != nullptr;
}

void VelmoKeyboardQuerySelection(int* location, int* length)
{
    if (gKeyboard != nullptr)
        gKeyboard->QuerySelection(location, length);
    else
    {
        if (location != nullptr)
            *location = 0;
        if (length != nullptr)
            *length = 0;
    }
}
}
