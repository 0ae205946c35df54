#include "Runtime/Logging/LogConsole.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace LogConsoleState
{
std::atomic<ConsoleHook> gConsoleHook{nullptr};
std::atomic<FILE*> gConsoleFile{nullptr};

// The further handlers: a fixed block (label Log) made on the first registration. Printing threads read
// it without a lock: entries are written before the count is published, and the block stays until
// shutdown.
std::atomic<LogHandler*> gHandlers{nullptr};
std::atomic<int> gHandlerCount{0};

Mutex& HandlerMutex()
{
    static Mutex mutex;
    return mutex;
}

void CleanupLogHandlersCallback(void*)
{
    CleanupLogHandlers();
}

RegisterRuntimeInitializeAndCleanup gHandlerCleanup(nullptr, CleanupLogHandlersCallback, -100);
} // namespace LogConsoleState

void SetConsoleHook(ConsoleHook hook)
{
    LogConsoleState::gConsoleHook.store(hook, std::memory_order_release);
}

ConsoleHook GetConsoleHook()
{
    return LogConsoleState::gConsoleHook.load(std::memory_order_acquire);
}

void SetConsoleOutputFile(FILE* file)
{
    LogConsoleState::gConsoleFile.store(file, std::memory_order_release);
}

FILE* GetConsoleOutputFile()
{
    FILE* file = LogConsoleState::gConsoleFile.load(std::memory_order_acquire);
    return file != nullptr ? file : stdout;
}

void ConsoleOutput(LogType type, const char* format, va_list args)
{
    ConsoleHook hook = GetConsoleHook();
    if (hook != nullptr)
    {
        va_list hookArgs;
        va_copy(hookArgs, args);
        bool alsoToFile = hook(type, format, hookArgs);
        va_end(hookArgs);
        if (!alsoToFile)
            return;
    }
    FILE* file = GetConsoleOutputFile();
    vfprintf(file, format, args);
    fflush(file);
}

void ConsoleOutputFormat(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleOutput(type, format, args);
    va_end(args);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleOutput(kLogTypeConsole, format, args);
    va_end(args);
}

void PrintLongText(const char* text, int maxPieceLength)
{
    if (text == nullptr)
        return;
    // -1 (and any length that could not make progress) means the console's 1023-character pieces.
    size_t maxPiece = maxPieceLength < 1 ? 1023 : static_cast<size_t>(maxPieceLength);
    const char* at = text;
    while (*at != 0)
    {
        at += strspn(at, "\r\n");
        size_t lineLength = strcspn(at, "\r\n");
        while (lineLength > 0)
        {
            size_t length = lineLength < maxPiece ? lineLength : maxPiece;
            PrintConsole("%.*s\n", static_cast<int>(length), at);
            at += length;
            lineLength -= length;
        }
    }
}

bool AddLogHandler(LogHandler handler)
{
    if (handler == nullptr)
        return false;
    Mutex::AutoLock lock(LogConsoleState::HandlerMutex());
    LogHandler* handlers = LogConsoleState::gHandlers.load(std::memory_order_acquire);
    if (handlers == nullptr)
    {
        handlers = static_cast<LogHandler*>(MallocWithLabel(sizeof(LogHandler) * kMaxLogHandlers, 16, kMemLog,
                                                            kAllocateOptionNone, "", __LINE__));
        LogConsoleState::gHandlers.store(handlers, std::memory_order_release);
    }
    int count = LogConsoleState::gHandlerCount.load(std::memory_order_relaxed);
    if (count >= kMaxLogHandlers)
        return false;
    handlers[count] = handler;
    LogConsoleState::gHandlerCount.store(count + 1, std::memory_order_release);
    return true;
}

void RemoveLogHandler(LogHandler handler)
{
    Mutex::AutoLock lock(LogConsoleState::HandlerMutex());
    LogHandler* handlers = LogConsoleState::gHandlers.load(std::memory_order_acquire);
    int count = LogConsoleState::gHandlerCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        if (handlers[i] != handler)
            continue;
        for (int j = i; j + 1 < count; ++j)
            handlers[j] = handlers[j + 1];
        LogConsoleState::gHandlerCount.store(count - 1, std::memory_order_release);
        return;
    }
}

int GetLogHandlerCount()
{
    return LogConsoleState::gHandlerCount.load(std::memory_order_acquire);
}

void CleanupLogHandlers()
{
    Mutex::AutoLock lock(LogConsoleState::HandlerMutex());
    LogConsoleState::gHandlerCount.store(0, std::memory_order_release);
    LogHandler* handlers = LogConsoleState::gHandlers.exchange(nullptr, std::memory_order_acq_rel);
    if (handlers != nullptr)
        FreeWithLabel(handlers, kMemLog);
}

void CallLogHandlers(LogType type, const char* format, ...)
{
    LogHandler* handlers = LogConsoleState::gHandlers.load(std::memory_order_acquire);
    int count = LogConsoleState::gHandlerCount.load(std::memory_order_acquire);
    for (int i = 0; i < count && handlers != nullptr; ++i)
    {
        LogHandler handler = handlers[i];
        if (handler == nullptr)
            continue;
        va_list args;
        va_start(args, format);
        handler(type, format, args);
        va_end(args);
    }
}
