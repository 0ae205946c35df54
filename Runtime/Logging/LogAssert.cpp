// The central log entry and the printer of one record.
#include "Runtime/Logging/LogAssert.h"
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Logging/LogText.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Threads/CurrentThread.h"

namespace LogAssertState
{
std::atomic<LogCallback> gLogCallback{nullptr};

// How deeply the printer is nested on this thread: a record logged while a record logged while a record
// is printed (depth 2) is dropped, unless it is fatal.
thread_local int tLogDepth = 0;

constexpr int kMaxLogDepth = 2;

// Bits that make a mode one log type or another, in the order they are tested.
constexpr int kExceptionBits = 0x20000;
constexpr int kErrorBits = 0x1 | 0x10 | 0x40 | 0x100 | 0x800 | 0x2000 | 0x100000;
constexpr int kAssertBits = 0x2 | 0x200000;
constexpr int kWarningBits = 0x80 | 0x200 | 0x1000;
// Bits that ask for the long console format whatever the type's stack-trace setting.
constexpr int kLongFormatBits = 0x100 | 0x200;

// The fatal bit: the message has been printed and delivered; the process stops here. Should a SIGTRAP
// handler return (or the signal be ignored), the process is still ended.
[[noreturn]] void StopAfterFatalMessage()
{
    raise(SIGTRAP);
    abort();
}

void AddStackTrace(LogRecord& record, LogText& shortTrace, LogText& fullTrace, LogText& file)
{
    if (record.mode & kLogModeNoStackTrace)
        return;
    int setting = GetStackTraceLogType(LogTypeFromMode(record.mode));
    if (setting == kStackTraceFull)
    {
        record.shortStackTrace = kStackTraceNotSupported;
        record.fullStackTrace = kStackTraceNotSupported;
    }
    else if (setting == kStackTraceScriptOnly)
    {
        // A record that arrives with its trace (a managed exception's, captured where it was thrown) keeps
        // it: the logging thread's frames would describe the catch site instead.
        if (record.shortStackTrace[0] != '\0' || record.fullStackTrace[0] != '\0')
            return;
        StackTraceProvider provider = GetStackTraceProvider();
        if (provider == nullptr)
            return;
        file.assign(record.file);
        provider(record.message, shortTrace, fullTrace, record.errorNumber, file, record.line, record.mode,
                 record.instanceID);
        record.shortStackTrace = shortTrace.c_str();
        record.fullStackTrace = fullTrace.c_str();
        record.file = file.c_str();
    }
}

// The texts for the further handlers.
void DeliverToLogHandlers(const LogRecord& record, LogType type, const LogText& shortText)
{
    if (GetLogHandlerCount() == 0)
        return;
    if (record.errorNumber != 0)
    {
        CallLogHandlers(type, "%s (Error: %d)\n\n", record.message, record.errorNumber);
    }
    else if (type == kLogTypeAssert)
    {
        LogText text;
        text.assign("Assertion failed: ");
        text.append(shortText.c_str(), shortText.size());
        CallLogHandlers(type, "%s\n\n", text.c_str());
    }
    else
    {
        CallLogHandlers(type, "%s\n\n", record.message);
    }
}

void PrintToConsole(const LogRecord& record, LogType type)
{
    LogType printerType = ConsolePrinterTypeFromMode(record.mode);
    bool longFormat = GetStackTraceLogType(type) != kStackTraceNone || (record.mode & kLongFormatBits) != 0;
    if (!longFormat)
    {
        ConsoleOutputFormat(printerType, "%s\n", record.message);
        return;
    }
    // Message + line break + trace; the line break stands even when the trace is empty.
    LogText longText;
    longText.assign(record.message);
    longText.append("\n", 1);
    longText.append(record.fullStackTrace);
    bool hasLineBreak = strchr(longText.c_str(), '\n') != nullptr;
    char errorText[32] = "";
    if (record.errorNumber != 0)
        snprintf(errorText, sizeof(errorText), "Error: %i ", record.errorNumber);
    ConsoleOutputFormat(printerType, "%s %s(%sFilename: %s Line: %i)%s", longText.c_str(),
                        hasLineBreak ? "\n" : "", errorText, record.file, record.line,
                        hasLineBreak ? "\n\n" : "\n");
}

void PrintLogRecord(const LogRecord& record)
{
    int depth = tLogDepth;
    if (depth >= kMaxLogDepth)
    {
        // Too deep for the callbacks, but a fatal record (an out-of-memory report among them) still
        // stops the process: its caller must not go on. The message alone goes to the console first.
        if (record.mode & kLogModeFatalBit)
        {
            ConsoleOutputFormat(ConsolePrinterTypeFromMode(record.mode), "%s\n", record.message);
            StopAfterFatalMessage();
        }
        return;
    }
    tLogDepth = depth + 1;

    LogType type = LogTypeFromMode(record.mode);
    if (record.notifyCallbacks)
        GlobalCallbacks::Get().logMessage.Invoke(record, type, CurrentThread::IsMainThread());

    // Message + line break + short trace, for the handlers and the log callback.
    LogText shortText;
    shortText.assign(record.message);
    shortText.append("\n", 1);
    shortText.append(record.shortStackTrace);

    DeliverToLogHandlers(record, type, shortText);
    PrintToConsole(record, type);

    LogCallback callback = gLogCallback.load(std::memory_order_acquire);
    if (callback != nullptr)
        callback(shortText.c_str(), record.errorNumber, record.file, record.line, record.mode,
                 record.instanceID, record.identifier, record.extra);

    if (record.mode & kLogModeFatalBit)
        StopAfterFatalMessage();

    tLogDepth = depth;
}
} // namespace LogAssertState

LogType LogTypeFromMode(int mode)
{
    using namespace LogAssertState;
    if (mode & kExceptionBits)
        return kLogTypeException;
    if (mode & kErrorBits)
        return kLogTypeError;
    if (mode & kAssertBits)
        return kLogTypeAssert;
    if (mode & kWarningBits)
        return kLogTypeWarning;
    return kLogTypeLog;
}

LogType ConsolePrinterTypeFromMode(int mode)
{
    if (mode & 0x404)
        return kLogTypeLog;
    if (mode & 0x280)
        return kLogTypeWarning;
    if (mode & 0x200002)
        return kLogTypeAssert;
    return kLogTypeError;
}

void LogEngineMessage(const char* message, int errorNumber, const char* file, int line, int mode,
                      int instanceID, int identifier, void* extra)
{
    LogRecord record;
    record.message = message != nullptr ? message : "";
    record.secondaryText = "";
    record.shortStackTrace = "";
    record.fullStackTrace = "";
    record.errorNumber = errorNumber;
    record.file = file != nullptr ? file : "";
    record.line = line;
    record.mode = mode;
    record.instanceID = instanceID;
    record.identifier = identifier;
    record.extra = extra;
    record.notifyCallbacks = true;
    LogRecordWithStackTrace(record);
}

void LogRecordWithStackTrace(LogRecord& record)
{
    LogText shortTrace;
    LogText fullTrace;
    LogText file;
    LogAssertState::AddStackTrace(record, shortTrace, fullTrace, file);
    LogAssertState::PrintLogRecord(record);
}

void SetLogCallback(LogCallback callback)
{
    LogAssertState::gLogCallback.store(callback, std::memory_order_release);
}

LogCallback GetLogCallback()
{
    return LogAssertState::gLogCallback.load(std::memory_order_acquire);
}
