#pragma once
// Runs Tests/GameServer.py (the loopback game server, see its header for the line protocol) as a
// child process and talks to it over its standard input and output.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <sys/types.h>

class GameServerProcess
{
public:
    GameServerProcess() = default;
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    // Starts the server and reads its port; false (with a message on stderr) when that fails.
    bool Start();
    uint16_t GetPort() const { return m_Port; }

    // Every wait ends when its answer arrives; only a failure waits this long.
    static constexpr int kDeadlineMs = 30000;

    // Sends one command line and waits for its "OK"; false on "ERROR" or when no answer comes.
    bool Command(const std::string& line);
    // Closes every connection, waits for their reports, forgets every report line and numbers the
    // next connection 1: what a test leaves behind does not reach the next one.
    bool Reset();
    // Waits for the first report line that starts with prefix, removes it and returns it; empty when
    // none comes within the deadline.
    std::string WaitForLine(const std::string& prefix, int timeoutMs = kDeadlineMs);
    // Removes and returns the first report line with prefix if one has arrived already.
    std::string TakeLine(const std::string& prefix);

private:
    void ReadReports();
    std::string TakeLocked(const std::string& prefix);

    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Output = -1;
    uint16_t m_Port = 0;
    std::thread m_Reader;
    std::mutex m_Mutex;
    std::condition_variable m_LineArrived;
    std::deque<std::string> m_Lines;
    bool m_Ended = false;
};

// Path of a file beside this test source, found through VELMO_SOURCE_DIR or this file's own path.
std::string GameNetTestFilePath(const char* name);
