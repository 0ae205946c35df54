#pragma once
// The process arguments, kept once at start-up, and the run-mode flags derived from them.
//
// A flag is an argument made of "-" and the flag's name, matched without regard to ASCII case
// ("-BatchMode" is the flag batchmode). The arguments that follow a flag and count as values
// (IsCommandLineValue) are its values.
#include <vector>
#include "Runtime/Containers/CoreString.h"

// Keeps argc and argv (not copied: the vector must outlive every query) and derives the flags:
// batch mode ("batchmode"), test run ("runTests" or "runEditorTests"), automated run ("automated"),
// and, when "stackTraceLogType" has the exact first value "None", "ScriptOnly" or "Full", the
// stack-trace setting 0, 1 or 2 of every log type.
void SaveCommandLine(int argc, const char* const* argv);

// Whether "-" + name matches any saved argument, the program path (index 0) included.
bool HasCommandLineArgument(const char* name);

// The values after the first argument that matches "-" + name, up to the first argument that is not
// a value; empty when the flag is missing. Strings have label String.
std::vector<core::string> GetCommandLineValues(const char* name);
// The first of those values, or the empty string.
core::string GetFirstCommandLineValue(const char* name);

// An argument counts as a value when it is not empty and does not begin with "-" followed by a
// character other than a digit: "-1" and "-" are values, "-x" is not, nor is "-" followed by a byte
// of 128 or more.
bool IsCommandLineValue(const char* argument);

bool IsBatchmode();
void SetBatchmode(bool batchmode);
bool IsAutomated();
bool IsTestRun();
// True when none of batch mode, automated run and test run is set.
bool IsInteractiveSession();

// When the boot setting "wait-for-native-debugger" is true, prints (once per process) that a native
// debugger can be attached now. Nothing stops: no dialog exists on this platform.
void WaitForNativeDebuggerIfRequested();

// For tests: lets the next WaitForNativeDebuggerIfRequested print again.
void ResetNativeDebuggerWaitForTesting();
