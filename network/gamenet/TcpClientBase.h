#pragma once
// The game client's sockets. All socket work happens on the loop thread, which runs a libevent loop
// with an asynchronous resolver inside RunLoop. Other threads hand it tasks (connect, send, close,
// stop) through a locked queue; it hands back events (connected, message, disconnected) through a
// second locked queue that the main thread drains once per frame with DispatchEvents.
//
// Locks, in the order they may be taken: the frame lock of the derived client, m_ConnectionMutex, a
// bufferevent's own lock, then m_TaskMutex or m_EventMutex (never both; nothing is taken under
// them). The bufferevents run their callbacks deferred and without their lock held, so the
// callbacks may take m_ConnectionMutex without inverting that order.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <sys/time.h>
#include "network/gamenet/TcpMessage.h"
#include "network/gamenet/TcpTask.h"

struct event_base;
struct evdns_base;
struct event;
struct bufferevent;

namespace GameNet
{
class TcpClientBase;

// One open or opening connection; created, used and destroyed on the loop thread.
struct TcpConnection
{
    TcpClientBase* client;
    bufferevent* bev;  // freeing it closes the socket
    uint32_t net_id;
    std::string host;  // empty for an attached socket
    uint16_t port;     // 0 for an attached socket
};

class TcpClientBase
{
public:
    using ConnectCallback = std::function<void(bool connected, uint32_t netId, const std::string& host, uint16_t port)>;
    using DisconnectCallback = std::function<void(uint32_t netId, int32_t reason, const std::string& text)>;
    using MessageCallback =
        std::function<void(uint32_t netId, uint32_t msgId, bool isCompressed, const char* data, uint32_t len)>;

    TcpClientBase();
    // Stops a loop that still runs and waits for it to return; the loop must run on another thread.
    virtual ~TcpClientBase();
    TcpClientBase(const TcpClientBase&) = delete;
    TcpClientBase& operator=(const TcpClientBase&) = delete;

    // Loop thread: bytes have arrived on the connection.
    virtual void RecvBinaryImpl(TcpConnection* connection) = 0;

    // Main thread, before RunLoop.
    void SetCallbacks(ConnectCallback onConnect, DisconnectCallback onDisconnect, MessageCallback onMessage);

    // Loop thread: runs the event loop until a stop request ends it. A client runs its loop once: a
    // later call (or a call after Stop) returns at once.
    void RunLoop();

    // Blocking resolve and connect on the calling thread. 1 with the net id set, or 0 with it 0.
    int Connect(const char* host, int32_t port, uint32_t* netId);
    // Queues a connect by host name; always 1 with the net id set.
    int ConnectByName(const char* host, uint16_t port, uint32_t* netId);
    // Any thread: writes the bytes to the connection's output, or queues them for the loop thread
    // when the connection does not exist yet. Always 1.
    int Send(uint32_t netId, const void* data, uint32_t len);
    void Close(uint32_t netId);
    // Asks the loop to stop; the request survives ClearQueues.
    void Stop();
    // Main thread, once per frame: delivers and deletes every queued event, in arrival order.
    void DispatchEvents();
    // Deletes every pending task and event. After Stop it first waits for the loop to return.
    void ClearQueues();
    // Returns once the loop is not running (at once when it never started).
    void WaitForLoopEnd();

    void PushTask(TcpTask* task);
    void PushEvent(TcpMessage* message);

    bool HasLoopFinished() const { return m_LoopFinished.load(); }
    size_t GetPendingEventCount();

protected:
    void PostConnected(TcpConnection* connection);
    // Queues a disconnect event, then removes and frees the connection. Loop thread, callbacks only
    // (takes m_ConnectionMutex).
    void DropConnection(TcpConnection* connection, int32_t reason, const char* text);

private:
    enum class LoopState
    {
        kIdle,
        kRunning,
        kFinished,
    };

    static void OnTimer(int fd, short what, void* arg);
    static void OnEvent(bufferevent* bev, short what, void* arg);
    static void OnRead(bufferevent* bev, void* arg);

    bool EnterLoop();
    void LeaveLoop();
    void RunTasks();
    // Both with m_ConnectionMutex held.
    void ExecuteTask(TcpTask& task);
    TcpConnection* AddConnectionLocked(bufferevent* bev, uint32_t netId, const std::string& host, uint16_t port);
    void DestroyConnectionLocked(TcpConnection* connection);
    void CloseAllConnections();

    event_base* m_Base = nullptr;
    evdns_base* m_DnsBase = nullptr;
    event* m_Timer = nullptr;
    uint32_t m_LastNetId = 0;
    std::vector<std::unique_ptr<TcpTask>> m_PendingTasks;
    std::mutex m_TaskMutex;
    std::unordered_map<uint32_t, std::unique_ptr<TcpConnection>> m_Connections;
    std::mutex m_ConnectionMutex;
    std::vector<std::unique_ptr<TcpMessage>> m_PendingEvents;
    std::mutex m_EventMutex;
    timeval m_TimerPeriod;
    std::vector<std::unique_ptr<TcpMessage>> m_DispatchEvents;
    bool m_Dispatching = false;
    std::vector<std::unique_ptr<TcpTask>> m_RunTasks;
    ConnectCallback m_OnConnect;
    DisconnectCallback m_OnDisconnect;
    MessageCallback m_OnMessage;

    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_LoopFinished{false};
    LoopState m_LoopState = LoopState::kIdle;
    std::mutex m_LoopMutex;
    std::condition_variable m_LoopChanged;
};
}
