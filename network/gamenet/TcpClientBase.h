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
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <netdb.h>
#include <sys/socket.h>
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
struct TcpAddressLookup;

// One address a host name resolved to, port included.
struct TcpAddress
{
    sockaddr_storage address;
    socklen_t length;
};
using TcpAddressList = std::vector<TcpAddress>;

// One open or opening connection; created, used and destroyed on the loop thread.
struct TcpConnection
{
    TcpClientBase* client = nullptr;
    bufferevent* bev = nullptr;  // freeing it closes the socket
    uint32_t net_id = 0;
    std::string host;  // empty for an attached socket
    uint16_t port = 0;  // 0 for an attached socket
    // A connect by name tries the resolved addresses in order until one connects.
    bool connected = false;
    TcpAddressList addresses;
    size_t next_address = 0;
    TcpAddressLookup* lookup = nullptr;  // the name lookup in flight, if any
};

class TcpClientBase
{
public:
    using ConnectCallback = std::function<void(bool connected, uint32_t netId, const std::string& host, uint16_t port)>;
    using DisconnectCallback = std::function<void(uint32_t netId, int32_t reason, const std::string& text)>;
    using MessageCallback =
        std::function<void(uint32_t netId, uint32_t msgId, bool isCompressed, const char* data, uint32_t len)>;

    // Resolves a host name and port to the addresses to try, in order. False when the name does not
    // resolve (the resolver logs why).
    using AddressResolver = std::function<bool(const char* host, uint16_t port, TcpAddressList& addresses)>;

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

    // Replaces the name resolution of both connects (tests fix the order of the answers with it);
    // empty restores the system's resolver (blocking) and the loop's asynchronous one. Any thread, any
    // time: a connect takes the resolver set when its lookup starts.
    void SetAddressResolver(AddressResolver resolver);

    // Blocking resolve and connect on the calling thread: tries each resolved address in turn until
    // one connects. 1 with the net id set, or 0 with it 0.
    int Connect(const char* host, int32_t port, uint32_t* netId);
    // Queues a connect by host name; always 1 with the net id set. The loop thread resolves the name
    // and tries each address in turn; the outcome arrives as a connect or a disconnect event.
    int ConnectByName(const char* host, uint16_t port, uint32_t* netId);
    // Any thread: writes the bytes to the connection's output, or queues them for the loop thread
    // when the connection is still being made: 1. 0 (nothing sent) for a net id without an open or
    // opening connection: never handed out, closed by Close, by the server or an error, or whose
    // connect failed.
    int Send(uint32_t netId, const void* data, uint32_t len);
    // Sends to the net id are refused from now on; the loop thread closes the connection and reports
    // the disconnect. Does nothing for a net id without an open or opening connection.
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
    // Any thread: blocks until at least count events wait for the dispatch, or the time-out passes.
    // True when they do.
    bool WaitForPendingEvents(size_t count, std::chrono::milliseconds timeout);

protected:
    void PostConnected(TcpConnection* connection);
    // Queues a disconnect event and removes and frees the connection, both under m_ConnectionMutex.
    // Loop thread, callbacks only.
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
    static void OnLookupDone(int result, addrinfo* answer, void* arg);

    // Hands out the next net id and counts it open until its connection closes or fails.
    uint32_t OpenNetId();
    bool EnterLoop();
    void LeaveLoop();
    void RunTasks();
    // Both with m_ConnectionMutex held.
    void ExecuteTask(TcpTask& task);
    TcpConnection* AddConnectionLocked(bufferevent* bev, uint32_t netId, const std::string& host, uint16_t port);
    void DestroyConnectionLocked(TcpConnection* connection);
    // Cancels the connection's lookup and frees its bufferevent; the caller forgets the connection.
    void ReleaseConnectionLocked(TcpConnection* connection);
    void CloseAllConnections();
    // The steps of a connect by name, loop thread, m_ConnectionMutex held (TcpClientConnect.cpp).
    void StartLookupLocked(TcpConnection* connection);
    void FinishLookupLocked(TcpConnection* connection, int error, TcpAddressList& addresses);
    void ConnectNextLocked(TcpConnection* connection);
    // The current attempt failed before it connected: closes its socket and tries the next address.
    void RetryConnectLocked(TcpConnection* connection);
    void FailConnectLocked(TcpConnection* connection, int32_t reason);
    // Lookups cancelled at the end of the loop report back through the loop: lets them finish.
    void DrainLookups();

    event_base* m_Base = nullptr;
    evdns_base* m_DnsBase = nullptr;
    event* m_Timer = nullptr;
    // Both connects hand out ids, from the main thread and any other.
    std::atomic<uint32_t> m_LastNetId{0};
    std::vector<std::unique_ptr<TcpTask>> m_PendingTasks;
    std::mutex m_TaskMutex;
    std::unordered_map<uint32_t, std::unique_ptr<TcpConnection>> m_Connections;
    // Net ids handed out whose connection is open or being made; guarded by m_ConnectionMutex.
    std::unordered_set<uint32_t> m_OpenNetIds;
    std::mutex m_ConnectionMutex;
    std::vector<std::unique_ptr<TcpMessage>> m_PendingEvents;
    std::mutex m_EventMutex;
    std::condition_variable m_EventPushed;
    timeval m_TimerPeriod;
    std::vector<std::unique_ptr<TcpMessage>> m_DispatchEvents;
    bool m_Dispatching = false;
    std::vector<std::unique_ptr<TcpTask>> m_RunTasks;
    ConnectCallback m_OnConnect;
    DisconnectCallback m_OnDisconnect;
    MessageCallback m_OnMessage;
    AddressResolver m_AddressResolver;  // guarded by m_ConnectionMutex
    int m_LookupsInFlight = 0;  // loop thread only

    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_LoopFinished{false};
    LoopState m_LoopState = LoopState::kIdle;
    std::mutex m_LoopMutex;
    std::condition_variable m_LoopChanged;
};
}
