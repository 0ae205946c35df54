#pragma once
// Helpers of the fuzz entry points: a console log that goes nowhere (entry points log every input they
// refuse), and a check that stops the run so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include "Runtime/Logging/LogConsole.h"

// Sends the console log to /dev/null, once per process.
inline void SilenceLogForFuzzing()
{
    static FILE* sQuiet = [] {
        FILE* devNull = fopen("/dev/null", "w");
        SetConsoleOutputFile(devNull);
        return devNull;
    }();
    (void)sQuiet;
}

// Prints "<entry>: <what>" and aborts when the condition does not hold.
inline void FuzzCheck(bool condition, const char* entry, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "%s: %s\n", entry, what);
        abort();
    }
}
