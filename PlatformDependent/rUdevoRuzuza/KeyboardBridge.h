#pragma once
// The engine's on-screen keyboard object. The shell owns the keyboard and carries out every request;
// opening one only marks it to be shown at the shell's next repaint.
#include "Runtime/Containers/CoreString.h"

// The shell's keyboard functions. Null entries answer false, 0 or an empty text, or do nothing.
struct KeyboardShellHooks
{
    void (*configure)(const char* text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
                      const char* placeholder) = nullptr;
    const char* (*copyText)() = nullptr;
    void (*assignText)(const char* text) = nullptr;
    void (*hideInputField)(bool hide) = nullptr;
    bool (*queryActive)() = nullptr;
    void (*present)() = nullptr;
    void (*dismiss)() = nullptr;
    bool (*queryDone)() = nullptr;
    bool (*queryCanceled)() = nullptr;
    int (*queryStatus)() = nullptr; // 0 visible, 1 done, 2 canceled, 3 lost focus
    bool (*queryExists)() = nullptr;
    void (*querySelection)(int* start, int* length) = nullptr;
};
void SetKeyboardShellHooks(const KeyboardShellHooks& hooks);
const KeyboardShellHooks& GetKeyboardShellHooks();

struct KeyboardObject
{
    int type = 0;
    core::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

void KeyboardObjectInit(KeyboardObject& keyboard, const char* text, int type, bool autocorrection, bool multiline,
                        bool secure, bool alert, const char* placeholder);
void KeyboardObjectDestroy(KeyboardObject& keyboard);
core::string KeyboardGetText();
void KeyboardSetText(const char* text);
void KeyboardSetHideInput(bool hide);
bool KeyboardGetActive();
void KeyboardSetActive(bool active);
bool KeyboardGetDone();
bool KeyboardGetWasCanceled();
int KeyboardGetStatus();
bool KeyboardCanGetSelection();
void KeyboardGetSelection(int* start, int* length);
void KeyboardHide();

// The request to show the keyboard at the next repaint: set by KeyboardObjectInit, taken (and cleared)
// by the repaint's deferred requests. Safe from any thread.
void RequestKeyboardShow();
bool ConsumeKeyboardShowRequest();
