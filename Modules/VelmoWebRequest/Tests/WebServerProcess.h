#pragma once
// Tests/web_server.py (the loopback HTTP server of the web request tests) as a child process: its port
// from its first line; it ends when its input closes. Header-only: the game layer's tests use it too.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

// The server as a child process: its port from its first line; it ends when its input closes.
class WebServerProcess
{
  public:
    // The web request tests' server; or another loopback server script (given its full path and its
    // arguments) that prints its port the same way.
    bool Start(const std::string& script = std::string(), const std::string& argument = std::string())
    {
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return false;
        m_Pid = ::fork();
        if (m_Pid == 0)
        {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::close(input[1]);
            ::close(output[0]);
            const std::string path =
                script.empty() ? (std::filesystem::path(__FILE__).parent_path() / "web_server.py").string()
                               : script;
            if (argument.empty())
                ::execlp("python3", "python3", path.c_str(), static_cast<char*>(nullptr));
            else
                ::execlp("python3", "python3", path.c_str(), argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_Input = input[1];
        FILE* out = ::fdopen(output[0], "r");
        char line[64] = {};
        const bool read = std::fgets(line, sizeof(line), out) != nullptr;
        std::fclose(out);
        return read && std::sscanf(line, "PORT %d", &m_Port) == 1;
    }
    ~WebServerProcess()
    {
        if (m_Input >= 0)
            ::close(m_Input);
        if (m_Pid > 0)
            ::waitpid(m_Pid, nullptr, 0);
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }

  private:
    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
};

// A loopback port nothing listens on: bound, then closed.
inline int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}
