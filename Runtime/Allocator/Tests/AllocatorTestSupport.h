#pragma once
// Helpers shared by the allocator tests: log capture, a log echo for death tests (the console goes to
// stdout, death tests match stderr) and an allocator that always refuses.
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Testing/LogCapture.h"

namespace AllocatorTestSupport
{
struct CapturedLog
{
    std::string text;
    int mode;
};

// Captures every log record while alive (a view of the shared LogCapture with exact-text counts).
class ScopedLogCapture
{
public:
    std::vector<CapturedLog> Logs() const
    {
        std::vector<CapturedLog> logs;
        for (const CapturedLogRecord& record : m_Capture.Records())
            logs.push_back(CapturedLog{record.message, record.mode});
        return logs;
    }
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const CapturedLogRecord& record : m_Capture.Records())
            count += record.message == text;
        return count;
    }
    void Clear() { m_Capture.Clear(); }

private:
    LogCapture m_Capture;
};

inline void EchoLogToStderr(const char* text, int, const char*, int, int mode, int, int, void*)
{
    fprintf(stderr, "[log mode %d] %s\n", mode, text);
    fflush(stderr);
}

// Call first inside a death test's statement.
inline void EchoLogsToStderr()
{
    SetLogCallback(EchoLogToStderr);
}

// Fills a block with a byte sequence starting at seed; HasBytes checks it.
inline void FillBytes(void* ptr, size_t size, unsigned char seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<unsigned char*>(ptr)[i] = static_cast<unsigned char>(seed + i);
}

inline bool HasBytes(const void* ptr, size_t size, unsigned char seed)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const unsigned char*>(ptr)[i] != static_cast<unsigned char>(seed + i))
            return false;
    return true;
}

// Refuses every request; registered in a custom slot to drive the out-of-memory paths.
class RefusingAllocator : public BaseAllocator
{
public:
    RefusingAllocator() : BaseAllocator("REFUSING") {}
    void* Allocate(size_t, size_t) override { return nullptr; }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};
}
