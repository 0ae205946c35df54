#pragma once
// Stack traces of log records: the per-type setting (0 none, 1 script frames only, 2 full) and the
// provider that the scripting bridge installs while the managed runtime runs.
#include "Runtime/Logging/LogAssert.h"

class LogText;

enum StackTraceLogType : int
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// Fills the two traces from the managed call stack and may replace the file and line by those of the
// managed caller.
typedef void (*StackTraceProvider)(const char* message, LogText& shortStackTrace, LogText& fullStackTrace,
                                   int errorNumber, LogText& file, int& line, int mode, int instanceID);
void SetStackTraceProvider(StackTraceProvider provider);
StackTraceProvider GetStackTraceProvider();

// Initially {1, 1, 1, 0, 1, 1} for the log types 0-5. A type outside 0-5 is ignored by the setter and
// answers 0 from the getter.
void SetStackTraceLogType(int setting);
void SetStackTraceLogTypeForType(LogType type, int setting);
int GetStackTraceLogType(LogType type);

// The text both traces get with the setting 2.
inline constexpr const char kStackTraceNotSupported[] = "Stacktrace is not supported on this platform.";
