#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Logging/LogText.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Testing/LogCapture.h"

namespace LogAssertTestsLocal
{
std::string FormatArgs(const char* format, va_list args)
{
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

struct HookCall
{
    LogType type;
    std::string text;
};
std::vector<HookCall> gHookCalls;
bool gHookAnswer = true;

bool RecordingHook(LogType type, const char* format, va_list args)
{
    gHookCalls.push_back({type, FormatArgs(format, args)});
    return gHookAnswer;
}

std::vector<HookCall> gHandlerCalls;
std::vector<std::string> gHandlerFormats;

void RecordingHandler(LogType type, const char* format, va_list args)
{
    gHandlerFormats.push_back(format);
    gHandlerCalls.push_back({type, FormatArgs(format, args)});
}

struct CallbackCall
{
    std::string text;
    int errorNumber;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int identifier;
    void* extra;
};
std::vector<CallbackCall> gCallbackCalls;

void RecordingLogCallback(const char* text, int errorNumber, const char* file, int line, int mode,
                          int instanceID, int identifier, void* extra)
{
    gCallbackCalls.push_back({text, errorNumber, file, line, mode, instanceID, identifier, extra});
}

int gProviderCalls = 0;

void FakeStackTraceProvider(const char* message, LogText& shortTrace, LogText& fullTrace, int errorNumber,
                            LogText& file, int& line, int mode, int instanceID)
{
    ++gProviderCalls;
    shortTrace.assign("Game.Update ()");
    fullTrace.assign("Game.Update ()\nGame.Tick ()");
    file.assign("Assets/Game.cs");
    line = 42;
}

// Restores every piece of process-wide logging state a test may change.
class LogAssertTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            m_Settings[type] = GetStackTraceLogType(static_cast<LogType>(type));
        gHookCalls.clear();
        gHookAnswer = true;
        gHandlerCalls.clear();
        gHandlerFormats.clear();
        gCallbackCalls.clear();
        gProviderCalls = 0;
    }

    void TearDown() override
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogTypeForType(static_cast<LogType>(type), m_Settings[type]);
        SetStackTraceProvider(nullptr);
        SetConsoleHook(nullptr);
        SetLogCallback(nullptr);
        RemoveLogHandler(RecordingHandler);
    }

    int m_Settings[kLogTypeCount];
};

TEST_F(LogAssertTest, StackTraceSettingsStartAsOneOneOneZeroOneOne)
{
    const int expected[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(expected[type], m_Settings[type]) << "log type " << type;
}

TEST_F(LogAssertTest, StackTraceSettingsForAllAndOneType)
{
    SetStackTraceLogType(2);
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(2, GetStackTraceLogType(static_cast<LogType>(type)));
    SetStackTraceLogTypeForType(kLogTypeWarning, 0);
    EXPECT_EQ(0, GetStackTraceLogType(kLogTypeWarning));
    EXPECT_EQ(2, GetStackTraceLogType(kLogTypeAssert));
    // Types outside 0-5 (from script input) neither write past the table nor read from it.
    SetStackTraceLogTypeForType(static_cast<LogType>(6), 1);
    SetStackTraceLogTypeForType(static_cast<LogType>(-1), 1);
    EXPECT_EQ(0, GetStackTraceLogType(static_cast<LogType>(6)));
    EXPECT_EQ(0, GetStackTraceLogType(static_cast<LogType>(-1)));
}

struct ConsoleCase
{
    const char* name;
    int mode;
    int errorNumber;
    int errorTypeSetting; // -1: leave the default
    int logTypeSetting;   // -1: leave the default
    const char* expected;
};

TEST_F(LogAssertTest, ConsoleTextOfOneRecord)
{
    const ConsoleCase cases[] = {
        {"error, defaults", 1, 0, -1, -1, "Boom\n \n(Filename:  Line: 12)\n\n"},
        {"log, setting 0", 4, 0, -1, -1, "Boom\n"},
        {"error, setting 2", 1, 0, 2, -1,
         "Boom\nStacktrace is not supported on this platform. \n(Filename:  Line: 12)\n\n"},
        {"error without stack trace", 0x40001, 0, 2, -1, "Boom\n \n(Filename:  Line: 12)\n\n"},
        {"error number 5", 1, 5, -1, -1, "Boom\n \n(Error: 5 Filename:  Line: 12)\n\n"},
        {"warning, defaults", 0x200, 0, -1, -1, "Boom\n \n(Filename:  Line: 12)\n\n"},
        {"warning bit forces long format", 0x40204, 0, -1, -1, "Boom\n \n(Filename:  Line: 12)\n\n"},
        {"log with setting 1", 4, 0, -1, 1, "Boom\n \n(Filename:  Line: 12)\n\n"},
        {"error with setting 0", 1, 0, 0, -1, "Boom\n"},
        {"0x100 forces long format", 0x100, 0, 0, -1, "Boom\n \n(Filename:  Line: 12)\n\n"},
        {"plain error, error number 3", 0x804, 3, -1, -1, "Boom\n \n(Error: 3 Filename:  Line: 12)\n\n"},
    };
    for (const ConsoleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStackTraceLogTypeForType(kLogTypeError,
                                    c.errorTypeSetting >= 0 ? c.errorTypeSetting : m_Settings[0]);
        SetStackTraceLogTypeForType(kLogTypeLog, c.logTypeSetting >= 0 ? c.logTypeSetting : m_Settings[3]);
        LogCapture capture(LogCapture::kCaptureConsole);
        LogEngineMessage("Boom", c.errorNumber, "", 12, c.mode);
        EXPECT_EQ(c.expected, capture.ConsoleText());
        ASSERT_EQ(1u, capture.Size());
        EXPECT_EQ(c.mode, capture.Records()[0].mode);
    }
}

struct ModeCase
{
    int mode;
    LogType logType;
    LogType printerType;
};

TEST_F(LogAssertTest, ModeToLogTypeAndConsolePrinterType)
{
    const ModeCase cases[] = {
        {0x1, kLogTypeError, kLogTypeError},
        {0x2, kLogTypeAssert, kLogTypeAssert},
        {0x4, kLogTypeLog, kLogTypeLog},
        {0x11, kLogTypeError, kLogTypeError},
        {0x40, kLogTypeError, kLogTypeError},
        {0x80, kLogTypeWarning, kLogTypeWarning},
        {0x100, kLogTypeError, kLogTypeError},
        {0x200, kLogTypeWarning, kLogTypeWarning},
        {0x400, kLogTypeLog, kLogTypeLog},
        {0x804, kLogTypeError, kLogTypeLog},
        {0x1000, kLogTypeWarning, kLogTypeError},
        {0x2000, kLogTypeError, kLogTypeError},
        {0x8011, kLogTypeError, kLogTypeError},
        {0x20000, kLogTypeException, kLogTypeError},
        {0x20001, kLogTypeException, kLogTypeError},
        {0x20200, kLogTypeException, kLogTypeWarning},
        {0x40001, kLogTypeError, kLogTypeError},
        {0x40200, kLogTypeWarning, kLogTypeWarning},
        {0x100000, kLogTypeError, kLogTypeError},
        {0x200000, kLogTypeAssert, kLogTypeAssert},
        {0x3, kLogTypeError, kLogTypeAssert},
        {0x202, kLogTypeAssert, kLogTypeWarning},
        {0x0, kLogTypeLog, kLogTypeError},
    };
    SetConsoleHook(RecordingHook);
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        EXPECT_EQ(c.logType, LogTypeFromMode(c.mode));
        EXPECT_EQ(c.printerType, ConsolePrinterTypeFromMode(c.mode));
        if (c.mode & kLogModeFatalBit)
            continue;
        // The console hook is handed the printer type, the callbacks the log type.
        gHookCalls.clear();
        gHookAnswer = false;
        LogCapture capture;
        LogEngineMessage("typed", 0, "", 1, c.mode);
        ASSERT_EQ(1u, gHookCalls.size());
        EXPECT_EQ(c.printerType, gHookCalls[0].type);
        ASSERT_EQ(1u, capture.Size());
        EXPECT_EQ(c.logType, capture.Records()[0].type);
    }
}

TEST_F(LogAssertTest, ConsoleHookSeesTextFirstAndCanKeepItFromTheFile)
{
    SetConsoleHook(RecordingHook);
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        gHookAnswer = false;
        LogEngineMessage("Swallowed", 0, "", 3, kLogModeLog);
        EXPECT_EQ("", capture.ConsoleText());
        gHookAnswer = true;
        LogEngineMessage("Passed on", 0, "", 3, kLogModeLog);
        PrintConsole("raw %d\n", 7);
        EXPECT_EQ("Passed on\nraw 7\n", capture.ConsoleText());
    }
    ASSERT_EQ(3u, gHookCalls.size());
    EXPECT_EQ("Swallowed\n", gHookCalls[0].text);
    EXPECT_EQ(kLogTypeLog, gHookCalls[0].type);
    EXPECT_EQ("raw 7\n", gHookCalls[2].text);
    EXPECT_EQ(kLogTypeConsole, gHookCalls[2].type);
}

TEST_F(LogAssertTest, ConsoleOutputFileIsSettableAndResets)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(nullptr, stream);
    FILE* previous = GetConsoleOutputFile();
    SetConsoleOutputFile(stream);
    EXPECT_EQ(stream, GetConsoleOutputFile());
    PrintConsole("%s-%d", "text", 1);
    // Flushed per call: the text is there without an explicit flush.
    EXPECT_EQ("text-1", std::string(buffer, size));
    SetConsoleOutputFile(nullptr);
    EXPECT_EQ(stdout, GetConsoleOutputFile());
    SetConsoleOutputFile(previous);
    fclose(stream);
    free(buffer);
}

TEST_F(LogAssertTest, FurtherHandlersGetTheirTexts)
{
    ASSERT_TRUE(AddLogHandler(RecordingHandler));
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        LogEngineMessage("Read failed", 7, "", 1, kLogModeError);
        LogEngineMessage("x > 0", 0, "", 2, kLogModeAssert);
        LogEngineMessage("Plain", 0, "", 3, kLogModeWarning);
    }
    ASSERT_EQ(3u, gHandlerCalls.size());
    EXPECT_EQ(std::string("%s (Error: %d)\n\n"), gHandlerFormats[0]);
    EXPECT_EQ("Read failed (Error: 7)\n\n", gHandlerCalls[0].text);
    EXPECT_EQ(kLogTypeError, gHandlerCalls[0].type);
    // "Assertion failed: " + the short text (message, line break, empty short trace).
    EXPECT_EQ(std::string("%s\n\n"), gHandlerFormats[1]);
    EXPECT_EQ("Assertion failed: x > 0\n\n\n", gHandlerCalls[1].text);
    EXPECT_EQ(kLogTypeAssert, gHandlerCalls[1].type);
    EXPECT_EQ("Plain\n\n", gHandlerCalls[2].text);
    EXPECT_EQ(kLogTypeWarning, gHandlerCalls[2].type);
}

TEST_F(LogAssertTest, FurtherHandlerListIsRemovedAndFreed)
{
    int before = GetLogHandlerCount();
    ASSERT_TRUE(AddLogHandler(RecordingHandler));
    ASSERT_TRUE(AddLogHandler(RecordingHandler));
    EXPECT_EQ(before + 2, GetLogHandlerCount());
    RemoveLogHandler(RecordingHandler);
    EXPECT_EQ(before + 1, GetLogHandlerCount());
    CleanupLogHandlers();
    EXPECT_EQ(0, GetLogHandlerCount());
    LogCapture capture(LogCapture::kCaptureConsole);
    LogString("after cleanup");
    EXPECT_TRUE(gHandlerCalls.empty());
    // The list is made again on the next registration.
    ASSERT_TRUE(AddLogHandler(RecordingHandler));
    LogString("again");
    EXPECT_EQ(1u, gHandlerCalls.size());
}

TEST_F(LogAssertTest, GlobalCallbackGetsTheShortTextAndTheRecord)
{
    int extra = 0;
    SetLogCallback(RecordingLogCallback);
    LogCapture capture(LogCapture::kCaptureConsole);
    LogEngineMessage("Hello", 9, "file.cpp", 77, kLogModeError, 1234, 56, &extra);
    ASSERT_EQ(1u, gCallbackCalls.size());
    const CallbackCall& call = gCallbackCalls[0];
    EXPECT_EQ("Hello\n", call.text);
    EXPECT_EQ(9, call.errorNumber);
    EXPECT_EQ("file.cpp", call.file);
    EXPECT_EQ(77, call.line);
    EXPECT_EQ(kLogModeError, call.mode);
    EXPECT_EQ(1234, call.instanceID);
    EXPECT_EQ(56, call.identifier);
    EXPECT_EQ(&extra, call.extra);
    EXPECT_EQ(GetLogCallback(), &RecordingLogCallback);
}

TEST_F(LogAssertTest, StackTraceProviderFillsTracesAndMovesFileAndLine)
{
    SetStackTraceProvider(FakeStackTraceProvider);
    SetLogCallback(RecordingLogCallback);
    LogCapture capture(LogCapture::kCaptureConsole);
    LogEngineMessage("Null reference", 0, "", 12, kLogModeError, 5);
    EXPECT_EQ(1, gProviderCalls);
    EXPECT_EQ("Null reference\nGame.Update ()\nGame.Tick () \n(Filename: Assets/Game.cs Line: 42)\n\n",
              capture.ConsoleText());
    ASSERT_EQ(1u, gCallbackCalls.size());
    EXPECT_EQ("Null reference\nGame.Update ()", gCallbackCalls[0].text);
    EXPECT_EQ("Assets/Game.cs", gCallbackCalls[0].file);
    EXPECT_EQ(42, gCallbackCalls[0].line);
    ASSERT_EQ(1u, capture.Size());
    EXPECT_EQ("Game.Update ()", capture.Records()[0].shortStackTrace);
    EXPECT_EQ("Game.Update ()\nGame.Tick ()", capture.Records()[0].fullStackTrace);

    // Setting 0 (log type) and bit 0x40000 leave the provider out.
    capture.ClearConsoleText();
    LogEngineMessage("quiet", 0, "", 1, kLogModeLog);
    LogEngineMessage("no trace", 0, "", 1, kLogModeErrorNoStackTrace);
    EXPECT_EQ(1, gProviderCalls);
}

// A log-message callback that logs again from inside the callback.
int gNestedCallbackCalls = 0;
void LoggingCallback(const LogRecord& record, LogType type, bool isMainThread)
{
    ++gNestedCallbackCalls;
    std::string next = std::string(record.message) + "+";
    LogEngineMessage(next.c_str(), 0, "", 1, kLogModeLog);
}

TEST_F(LogAssertTest, NestedLoggingIsServedOnceAndTheThirdLevelDropped)
{
    gNestedCallbackCalls = 0;
    LogCapture capture(LogCapture::kCaptureConsole);
    GlobalCallbacks::Get().logMessage.Register(LoggingCallback);
    LogEngineMessage("outer", 0, "", 1, kLogModeLog);
    GlobalCallbacks::Get().logMessage.Unregister(LoggingCallback);
    // "outer" is printed, the message logged from its callback ("outer+") too; the one logged from
    // inside that ("outer++") is dropped.
    EXPECT_EQ(2, gNestedCallbackCalls);
    EXPECT_EQ("outer+\nouter\n", capture.ConsoleText());
    // The depth went back down: logging works again.
    capture.ClearConsoleText();
    LogEngineMessage("later", 0, "", 1, kLogModeLog);
    EXPECT_EQ("later\n", capture.ConsoleText());
}

TEST_F(LogAssertTest, CallbacksAreToldWhetherTheyRunOnTheMainThread)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    LogString("from main");
    std::thread worker([] { LogString("from worker"); });
    worker.join();
    std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(records[0].mainThread);
    EXPECT_FALSE(records[1].mainThread);
}

TEST_F(LogAssertTest, MacrosPassEmptyFileAndTheirLine)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    int line = __LINE__ + 1;
    ErrorStringObject("object failed", 321);
    WarningString("careful");
    std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("", records[0].file);
    EXPECT_EQ(line, records[0].line);
    EXPECT_EQ(321, records[0].instanceID);
    EXPECT_EQ(kLogModeError, records[0].mode);
    EXPECT_EQ(kLogModeWarning, records[1].mode);
    EXPECT_TRUE(capture.Has("careful", kLogModeWarning));
    EXPECT_FALSE(capture.Has("careful", kLogModeError));
    EXPECT_EQ(1, capture.Count("object"));
}

void DeliveredMarker(const LogRecord& record, LogType type, bool isMainThread)
{
    fprintf(stderr, "delivered:%s\n", record.message);
}

TEST(LogAssertDeathTest, OutOfMemoryModeIsFatal)
{
    EXPECT_EXIT(
        {
            SetConsoleOutputFile(stderr);
            LogEngineMessage("Out of memory", 0, "", 3, kLogModeOutOfMemory);
        },
        testing::KilledBySignal(SIGTRAP), "Out of memory");
}

// A log callback that logs "level 2" from inside "level 1", and a fatal message from inside "level 2":
// the fatal record is two levels deep, where ordinary records are dropped.
void LogFatalTwoLevelsDown(const LogRecord& record, LogType type, bool isMainThread)
{
    if (strcmp(record.message, "level 1") == 0)
        LogEngineMessage("level 2", 0, "", 2, kLogModeLog);
    else if (strcmp(record.message, "level 2") == 0)
        LogEngineMessage("Fatal two levels down", 0, "", 3, kLogModeFatal);
}

// A fatal record raises SIGTRAP after it has been printed and delivered; one logged two levels deep in
// log callbacks, too deep for the callbacks, is printed alone and stops the process all the same.
TEST(LogAssertDeathTest, FatalRecordsRaiseSigtrapAfterPrintingAtAnyDepth)
{
    struct Case
    {
        void (*callback)(const LogRecord& record, LogType type, bool isMainThread);
        const char* message;
        int mode;
        const char* expectedOutput;
    };
    const Case cases[] = {
        {DeliveredMarker, "Fatal thing", kLogModeFatal, "^delivered:Fatal thing\nFatal thing\n \n\\(Filename:  Line: 12\\)\n\n$"},
        {LogFatalTwoLevelsDown, "level 1", kLogModeLog, "^Fatal two levels down\n$"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EXIT(
            {
                SetConsoleOutputFile(stderr);
                GlobalCallbacks::Get().logMessage.Register(c.callback);
                LogEngineMessage(c.message, 0, "", 12, c.mode);
                fprintf(stderr, "still running\n");
                _exit(0);
            },
            testing::KilledBySignal(SIGTRAP), c.expectedOutput)
            << c.message;
    }
}

struct LongTextCase
{
    const char* name;
    std::string text;
    int maxPiece;
    std::vector<size_t> pieceLengths;
};

TEST_F(LogAssertTest, LongTextPrinterCutsLinesIntoPieces)
{
    const LongTextCase cases[] = {
        {"3000 characters", std::string(3000, 'x'), -1, {1023, 1023, 954}},
        {"exact multiple", std::string(2046, 'y'), -1, {1023, 1023}},
        {"leading and empty lines skipped",
         "\r\n\n" + std::string(5, 'a') + "\r\n\r\n\n" + std::string(3, 'b') + "\n",
         -1,
         {5, 3}},
        {"own piece length", std::string(25, 'z'), 10, {10, 10, 5}},
        {"only line breaks", "\n\r\n\r", -1, {}},
        {"zero piece length means the default", std::string(1500, 'q'), 0, {1023, 477}},
    };
    SetConsoleHook(RecordingHook);
    gHookAnswer = false;
    for (const LongTextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        gHookCalls.clear();
        PrintLongText(c.text.c_str(), c.maxPiece);
        ASSERT_EQ(c.pieceLengths.size(), gHookCalls.size());
        for (size_t i = 0; i < gHookCalls.size(); ++i)
        {
            EXPECT_EQ(kLogTypeConsole, gHookCalls[i].type);
            ASSERT_EQ('\n', gHookCalls[i].text.back());
            EXPECT_EQ(c.pieceLengths[i], gHookCalls[i].text.size() - 1) << "piece " << i;
            // No line break inside a piece.
            EXPECT_EQ(gHookCalls[i].text.size() - 1, gHookCalls[i].text.find_first_of("\r\n"));
        }
    }
}

TEST(LogTextTest, GrowsBeyondItsInlineBufferAndHandlesItsOwnText)
{
    LogText text;
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ("", text.c_str());
    std::string expected;
    for (int i = 0; i < 100; ++i)
    {
        text.append("0123456789");
        expected += "0123456789";
    }
    EXPECT_EQ(expected, text.c_str());
    EXPECT_EQ(1000u, text.size());
    // Appending and assigning parts of itself, across a growth of the buffer.
    text.append(text.c_str(), text.size());
    expected += expected;
    EXPECT_EQ(expected, text.c_str());
    text.assign(text.c_str() + 5, 3);
    EXPECT_STREQ("567", text.c_str());
    text.clear();
    EXPECT_EQ(0u, text.size());
    text.assign(nullptr);
    EXPECT_STREQ("", text.c_str());
}
} // namespace LogAssertTestsLocal
