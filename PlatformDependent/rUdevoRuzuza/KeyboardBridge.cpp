#include "PlatformDependent/rUdevoRuzuza/KeyboardBridge.h"
#include <atomic>
#include "PlatformDependent/rUdevoRuzuza/HookCalls.h"

namespace
{
KeyboardShellHooks gKeyboardHooks;
std::atomic<bool> gKeyboardShowPending{false};
} // namespace

void SetKeyboardShellHooks(const KeyboardShellHooks& hooks)
{
    gKeyboardHooks = hooks;
}

const KeyboardShellHooks& GetKeyboardShellHooks()
{
    return gKeyboardHooks;
}

void KeyboardObjectInit(KeyboardObject& keyboard, const char* text, int type, bool autocorrection, bool multiline,
                        bool secure, bool alert, const char* placeholder)
{
    keyboard.type = type;
    keyboard.placeholder = placeholder != nullptr ? placeholder : "";
    keyboard.autocorrection = autocorrection;
    keyboard.multiline = multiline;
    keyboard.secure = secure;
    keyboard.alert = alert;
    if (gKeyboardHooks.configure != nullptr)
        gKeyboardHooks.configure(text != nullptr ? text : "", type, autocorrection, multiline, secure, alert,
                                 keyboard.placeholder.c_str());
    RequestKeyboardShow();
}

void KeyboardObjectDestroy(KeyboardObject& keyboard)
{
    keyboard.placeholder = core::string();
}

core::string KeyboardGetText()
{
    const char* text = gKeyboardHooks.copyText != nullptr ? gKeyboardHooks.copyText() : nullptr;
    return core::string(text != nullptr ? text : "");
}

void KeyboardSetText(const char* text)
{
    if (gKeyboardHooks.assignText != nullptr)
        gKeyboardHooks.assignText(text != nullptr ? text : "");
}

void KeyboardSetHideInput(bool hide)
{
    if (gKeyboardHooks.hideInputField != nullptr)
        gKeyboardHooks.hideInputField(hide);
}

bool KeyboardGetActive()
{
    return AskHook(gKeyboardHooks.queryActive);
}

void KeyboardSetActive(bool active)
{
    void (*action)() = active ? gKeyboardHooks.present : gKeyboardHooks.dismiss;
    if (action != nullptr)
        action();
}

bool KeyboardGetDone()
{
    return AskHook(gKeyboardHooks.queryDone);
}

bool KeyboardGetWasCanceled()
{
    return AskHook(gKeyboardHooks.queryCanceled);
}

int KeyboardGetStatus()
{
    return CallHookOr(0, gKeyboardHooks.queryStatus);
}

bool KeyboardCanGetSelection()
{
    return AskHook(gKeyboardHooks.queryExists);
}

void KeyboardGetSelection(int* start, int* length)
{
    int s = 0;
    int l = 0;
    if (gKeyboardHooks.querySelection != nullptr)
        gKeyboardHooks.querySelection(&s, &l);
    if (start != nullptr)
        *start = s;
    if (length != nullptr)
        *length = l;
}

void KeyboardHide()
{
    if (gKeyboardHooks.dismiss != nullptr)
        gKeyboardHooks.dismiss();
}

void RequestKeyboardShow()
{
    gKeyboardShowPending.store(true, std::memory_order_release);
}

bool ConsumeKeyboardShowRequest()
{
    return gKeyboardShowPending.exchange(false, std::memory_order_acq_rel);
}
