#pragma once
// Helpers shared by the allocator tests: log capture, a log echo for death tests (the console goes to
// stdout, death tests match stderr) and an allocator that always refuses.
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Logging/LogAssert.h"

namespace AllocatorTestSupport
{
struct CapturedLog
{
    std::string text;
    int mode;
};

inline std::vector<CapturedLog>& CapturedLogs()
{
    static std::vector<CapturedLog> logs;
    return logs;
}

inline void CaptureLogCallback(const char* text, int, const char*, int, int mode, int, int, void*)
{
    CapturedLogs().push_back(CapturedLog{text, mode});
}

// Captures every log record while alive.
class ScopedLogCapture
{
public:
    ScopedLogCapture()
    {
        CapturedLogs().clear();
        SetLogCallback(CaptureLogCallback);
    }
    ~ScopedLogCapture() { SetLogCallback(nullptr); }
    const std::vector<CapturedLog>& Logs() const { return CapturedLogs(); }
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const CapturedLog& log : CapturedLogs())
            count += log.text == text;
        return count;
    }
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
