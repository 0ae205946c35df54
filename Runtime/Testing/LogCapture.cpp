#include "Runtime/Testing/LogCapture.h"
#include <cstdlib>
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Misc/GlobalCallbacks.h"

LogCapture::LogCapture(int options)
    : m_ConsoleStream(nullptr), m_PreviousConsoleFile(nullptr), m_ConsoleBuffer(nullptr), m_ConsoleSize(0),
      m_ConsoleStart(0)
{
    if (options & kCaptureConsole)
    {
        m_ConsoleStream = open_memstream(&m_ConsoleBuffer, &m_ConsoleSize);
        if (m_ConsoleStream != nullptr)
        {
            m_PreviousConsoleFile = GetConsoleOutputFile();
            SetConsoleOutputFile(m_ConsoleStream);
        }
    }
    GlobalCallbacks::Get().logMessage.Register(&LogCapture::OnLogMessage, this);
}

LogCapture::~LogCapture()
{
    GlobalCallbacks::Get().logMessage.Unregister(&LogCapture::OnLogMessage, this);
    if (m_ConsoleStream != nullptr)
    {
        SetConsoleOutputFile(m_PreviousConsoleFile);
        fclose(m_ConsoleStream);
        free(m_ConsoleBuffer);
    }
}

void LogCapture::OnLogMessage(void* self, const LogRecord& record, LogType type, bool isMainThread)
{
    LogCapture* capture = static_cast<LogCapture*>(self);
    CapturedLogRecord captured{record.message,        record.mode, type,        record.instanceID,
                               record.errorNumber,    record.file, record.line, record.shortStackTrace,
                               record.fullStackTrace, isMainThread};
    std::lock_guard<std::mutex> lock(capture->m_Mutex);
    capture->m_Records.push_back(std::move(captured));
}

std::vector<CapturedLogRecord> LogCapture::Records() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Records;
}

size_t LogCapture::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Records.size();
}

int LogCapture::Count(const char* text) const
{
    return CountIf([text](const CapturedLogRecord& record)
                   { return record.message.find(text) != std::string::npos; });
}

int LogCapture::CountMode(int mode) const
{
    return CountIf([mode](const CapturedLogRecord& record) { return record.mode == mode; });
}

int LogCapture::CountType(LogType type) const
{
    return CountIf([type](const CapturedLogRecord& record) { return record.type == type; });
}

bool LogCapture::Has(const char* text, int mode) const
{
    return CountIf(
               [text, mode](const CapturedLogRecord& record) {
                   return (mode == -1 || record.mode == mode) &&
                          record.message.find(text) != std::string::npos;
               }) > 0;
}

std::string LogCapture::Messages() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string all;
    for (const CapturedLogRecord& record : m_Records)
    {
        all += record.message;
        all += '\n';
    }
    return all;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.clear();
}

std::string LogCapture::ConsoleText() const
{
    if (m_ConsoleStream == nullptr)
        return std::string();
    fflush(m_ConsoleStream);
    return std::string(m_ConsoleBuffer + m_ConsoleStart, m_ConsoleSize - m_ConsoleStart);
}

void LogCapture::ClearConsoleText()
{
    if (m_ConsoleStream == nullptr)
        return;
    fflush(m_ConsoleStream);
    m_ConsoleStart = m_ConsoleSize;
}
