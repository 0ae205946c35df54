#pragma once
// Test helper: captures every log record made while the object lives (from any thread), and optionally
// the console text instead of printing it.
//
//     LogCapture capture(LogCapture::kCaptureConsole);
//     DoSomethingThatFails();
//     EXPECT_EQ(1, capture.Count("could not be loaded"));
//     EXPECT_TRUE(capture.Has("could not be loaded", kLogModeError));
//     EXPECT_EQ("...\n", capture.ConsoleText());
//
// Records are captured through the log-message callbacks, so they are seen before the console prints
// them and also when the console hook swallows them. Captures may nest; each sees every record.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Logging/LogAssert.h"

struct CapturedLogRecord
{
    std::string message;
    int mode;
    LogType type;
    int instanceID;
    int errorNumber;
    std::string file;
    int line;
    std::string shortStackTrace;
    std::string fullStackTrace;
    bool mainThread;
};

class LogCapture
{
  public:
    enum Options
    {
        kRecordsOnly = 0,
        // Redirect the console output file to memory for the capture's life (restored afterwards).
        kCaptureConsole = 1,
    };

    explicit LogCapture(int options = kRecordsOnly);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the records so far, in the order they were logged.
    std::vector<CapturedLogRecord> Records() const;
    size_t Size() const;
    // Records whose message contains the text.
    int Count(const char* text) const;
    // Records with exactly this mode.
    int CountMode(int mode) const;
    // Records of this log type.
    int CountType(LogType type) const;
    // Whether a record's message contains the text and has the mode (any mode when mode is -1).
    bool Has(const char* text, int mode = -1) const;
    // All messages joined with line breaks (for failure output).
    std::string Messages() const;
    void Clear();

    // The console text written since the capture began (or since ClearConsoleText); empty without
    // kCaptureConsole.
    std::string ConsoleText() const;
    void ClearConsoleText();

  private:
    template <class Predicate> int CountIf(Predicate predicate) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int count = 0;
        for (const CapturedLogRecord& record : m_Records)
            count += predicate(record) ? 1 : 0;
        return count;
    }

    static void OnLogMessage(void* self, const LogRecord& record, LogType type, bool isMainThread);

    mutable std::mutex m_Mutex;
    std::vector<CapturedLogRecord> m_Records;
    FILE* m_ConsoleStream;
    FILE* m_PreviousConsoleFile;
    char* m_ConsoleBuffer;
    size_t m_ConsoleSize;
    size_t m_ConsoleStart;
};
