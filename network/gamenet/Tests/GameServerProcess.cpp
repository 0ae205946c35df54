#include "network/gamenet/Tests/GameServerProcess.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string GameNetTestFilePath(const char* name)
{
    if (const char* source = getenv("VELMO_SOURCE_DIR"))
        return std::string(source) + "/network/gamenet/Tests/" + name;
    std::string self = __FILE__;
    return self.substr(0, self.find_last_of('/') + 1) + name;
}

GameServerProcess::~GameServerProcess()
{
    if (m_Pid > 0)
    {
        // The server stops on "quit" or at the end of its input; its output ends when it has exited.
        static const char kQuit[] = "quit\n";
        if (write(m_Input, kQuit, sizeof(kQuit) - 1) < 0)
        {
            // the server is gone already; waitpid below collects it
        }
        close(m_Input);
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            ended = m_LineArrived.wait_for(lock, std::chrono::seconds(30), [this] { return m_Ended; });
        }
        if (!ended)
        {
            fprintf(stderr, "game server: no exit after quit; killed\n");
            kill(m_Pid, SIGKILL);
        }
        int status = 0;
        waitpid(m_Pid, &status, 0);
    }
    if (m_Reader.joinable())
        m_Reader.join();
    if (m_Output >= 0)
        close(m_Output);
}

bool GameServerProcess::Start()
{
    int toServer[2];
    int fromServer[2];
    if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
    {
        fprintf(stderr, "game server: pipe: %s\n", strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
    std::string script = GameNetTestFilePath("GameServer.py");
    char python[] = "python3";
    char* argv[] = {python, const_cast<char*>(script.c_str()), nullptr};
    int spawned = posix_spawnp(&m_Pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toServer[0]);
    close(fromServer[1]);
    m_Input = toServer[1];
    m_Output = fromServer[0];
    if (spawned != 0)
    {
        m_Pid = -1;
        fprintf(stderr, "game server: cannot start python3 %s: %s\n", script.c_str(), strerror(spawned));
        return false;
    }
    m_Reader = std::thread([this] { ReadReports(); });
    std::string portLine = WaitForLine("PORT ");
    if (portLine.empty())
    {
        fprintf(stderr, "game server: %s did not report its port\n", script.c_str());
        return false;
    }
    m_Port = uint16_t(atoi(portLine.c_str() + 5));
    return m_Port != 0;
}

void GameServerProcess::ReadReports()
{
    std::string partial;
    char chunk[4096];
    for (;;)
    {
        ssize_t got = read(m_Output, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        partial.append(chunk, size_t(got));
        size_t end;
        while ((end = partial.find('\n')) != std::string::npos)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
            m_LineArrived.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Ended = true;
    m_LineArrived.notify_all();
}

std::string GameServerProcess::TakeLocked(const std::string& prefix)
{
    for (auto it = m_Lines.begin(); it != m_Lines.end(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0)
        {
            std::string line = *it;
            m_Lines.erase(it);
            return line;
        }
    return std::string();
}

std::string GameServerProcess::TakeLine(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return TakeLocked(prefix);
}

std::string GameServerProcess::WaitForLine(const std::string& prefix, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        std::string line = TakeLocked(prefix);
        if (!line.empty() || m_Ended)
            return line;
        if (m_LineArrived.wait_until(lock, deadline) == std::cv_status::timeout)
            return TakeLocked(prefix);
    }
}

bool GameServerProcess::Reset()
{
    if (!Command("reset"))
        return false;
    // Reports come in order: everything the connections reported came before the answer.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.clear();
    return true;
}

bool GameServerProcess::Command(const std::string& line)
{
    std::string text = line + "\n";
    if (write(m_Input, text.data(), text.size()) != ssize_t(text.size()))
        return false;
    std::string name = line.substr(0, line.find(' '));
    // The answer is "OK <name>" or "ERROR <name>: ..."; commands run one at a time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        if (!TakeLocked("OK " + name).empty())
            return true;
        std::string error = TakeLocked("ERROR " + name);
        if (!error.empty())
        {
            fprintf(stderr, "game server: %s\n", error.c_str());
            return false;
        }
        if (m_Ended || m_LineArrived.wait_until(lock, deadline) == std::cv_status::timeout)
            return false;
    }
}
