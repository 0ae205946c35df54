#pragma once
// The process-local copy buffer (the immediate-mode GUI's clipboard): one engine string, empty at
// start. Used from the main thread only.
#include "Runtime/Containers/CoreString.h"

core::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const core::string& text);
