#pragma once
// The logger's console: where printed records and PrintConsole text go, and the further log handlers
// that receive every record's text.
#include <cstdarg>
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"

// The console hook, installed by the platform layer at start-up: it receives every console text first
// and answers whether the text should also go to the console output file.
typedef bool (*ConsoleHook)(LogType type, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
ConsoleHook GetConsoleHook();

// The console output file: standard output until set; null sets standard output again. The file is
// flushed after every text.
void SetConsoleOutputFile(FILE* file);
FILE* GetConsoleOutputFile();

// Console output of one text: the hook first, then (without a hook or on a true answer) the file.
void ConsoleOutput(LogType type, const char* format, va_list args);
void ConsoleOutputFormat(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Further log handlers: each gets the text of every printed record: "%s (Error: %d)\n\n" (message, error
// number) when the record has an error number, "%s\n\n" with "Assertion failed: " and the short text for
// asserts, otherwise "%s\n\n" with the message. The list holds up to kMaxLogHandlers handlers; it is
// freed at shutdown (runtime cleanup) or by CleanupLogHandlers.
typedef void (*LogHandler)(LogType type, const char* format, va_list args);
inline constexpr int kMaxLogHandlers = 32;
bool AddLogHandler(LogHandler handler);
void RemoveLogHandler(LogHandler handler);
int GetLogHandlerCount();
void CleanupLogHandlers();

// Delivers one text to every further log handler.
void CallLogHandlers(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
