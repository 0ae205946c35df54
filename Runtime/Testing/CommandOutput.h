#pragma once
// Test helper: runs a shell command (an independent reference tool: lz4, xz, python3) and gives what it
// wrote to its standard output.
#include <cstdio>
#include <string>

// The command's standard output; *succeeded tells whether it ran and exited with status 0.
inline std::string CommandOutput(const std::string& command, bool* succeeded = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe != nullptr)
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) != 0)
            out.append(buffer, got);
    }
    bool ok = pipe != nullptr && pclose(pipe) == 0;
    if (succeeded != nullptr)
        *succeeded = ok;
    return out;
}
