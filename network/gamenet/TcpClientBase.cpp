#include "network/gamenet/TcpClientBase.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <event2/bufferevent.h>
#include <event2/dns.h>
#include <event2/event.h>
#include <event2/util.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include "network/tools/GameTool.h"

namespace GameNet
{
namespace
{
// Thread-safe bufferevents whose callbacks run from the loop, after the socket work, without the
// bufferevent's lock: a callback may then take the connection lock without inverting the lock order.
const int kTcpClientBevOptions =
    BEV_OPT_CLOSE_ON_FREE | BEV_OPT_THREADSAFE | BEV_OPT_DEFER_CALLBACKS | BEV_OPT_UNLOCK_CALLBACKS;

// Writing to a socket that the peer has closed raises SIGPIPE on the writing thread. The loop thread
// keeps it blocked while it runs and discards what is pending before it restores its mask.
class TcpClientPipeSignalBlock
{
public:
    TcpClientPipeSignalBlock()
    {
        sigemptyset(&m_Pipe);
        sigaddset(&m_Pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_Pipe, &m_Previous);
    }
    ~TcpClientPipeSignalBlock()
    {
        const timespec noWait = {0, 0};
        while (sigtimedwait(&m_Pipe, nullptr, &noWait) > 0)
        {
        }
        pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
    }

private:
    sigset_t m_Pipe;
    sigset_t m_Previous;
};
}

TcpClientBase::TcpClientBase()
{
    m_TimerPeriod.tv_sec = 0;
    m_TimerPeriod.tv_usec = 10000;
}

TcpClientBase::~TcpClientBase()
{
    Stop();
    WaitForLoopEnd();
}

void TcpClientBase::SetCallbacks(ConnectCallback onConnect, DisconnectCallback onDisconnect, MessageCallback onMessage)
{
    m_OnConnect = std::move(onConnect);
    m_OnDisconnect = std::move(onDisconnect);
    m_OnMessage = std::move(onMessage);
}

bool TcpClientBase::EnterLoop()
{
    std::lock_guard<std::mutex> lock(m_LoopMutex);
    if (m_LoopState != LoopState::kIdle)
    {
        GameTool::Log("network loop: this client has run its loop already");
        return false;
    }
    if (m_StopRequested.load())
    {
        m_LoopState = LoopState::kFinished;
        m_LoopFinished = true;
        m_LoopChanged.notify_all();
        return false;
    }
    m_LoopState = LoopState::kRunning;
    return true;
}

void TcpClientBase::LeaveLoop()
{
    std::lock_guard<std::mutex> lock(m_LoopMutex);
    m_LoopState = LoopState::kFinished;
    m_LoopFinished = true;
    m_LoopChanged.notify_all();
}

void TcpClientBase::WaitForLoopEnd()
{
    std::unique_lock<std::mutex> lock(m_LoopMutex);
    m_LoopChanged.wait(lock, [this] { return m_LoopState != LoopState::kRunning; });
}

void TcpClientBase::RunLoop()
{
    if (!EnterLoop())
    {
        CloseAllConnections();
        return;
    }
    {
        TcpClientPipeSignalBlock pipeSignalBlock;
        m_Base = event_base_new();
        if (m_Base == nullptr)
        {
            GameTool::Log("network loop: the event base could not be created");
            CloseAllConnections();
            LeaveLoop();
            return;
        }
        m_DnsBase = evdns_base_new(m_Base, EVDNS_BASE_INITIALIZE_NAMESERVERS);
        if (m_DnsBase == nullptr)
            m_DnsBase = evdns_base_new(m_Base, 0);
        // "localhost" must resolve without a hosts file or a name server: the resolver's built-in
        // loopback entries are added after those of the system's hosts file.
        if (m_DnsBase != nullptr)
            evdns_base_load_hosts(m_DnsBase, nullptr);

        if (const timeval* common = event_base_init_common_timeout(m_Base, &m_TimerPeriod))
            m_TimerPeriod = *common;
        m_Timer = evtimer_new(m_Base, &TcpClientBase::OnTimer, this);
        evtimer_add(m_Timer, &m_TimerPeriod);

        event_base_dispatch(m_Base);

        // Connections still open cannot be served any more: close them without events.
        event_del(m_Timer);
        CloseAllConnections();
        DrainLookups();
        event_free(m_Timer);
        if (m_DnsBase != nullptr)
            evdns_base_free(m_DnsBase, 0);
        event_base_free(m_Base);
        m_Timer = nullptr;
        m_DnsBase = nullptr;
        m_Base = nullptr;
    }
    LeaveLoop();
}

void TcpClientBase::OnTimer(int, short, void* arg)
{
    TcpClientBase* self = static_cast<TcpClientBase*>(arg);
    if (!evtimer_pending(self->m_Timer, nullptr))
        evtimer_add(self->m_Timer, &self->m_TimerPeriod);
    self->RunTasks();
    // A stop request ends the loop even when its task was cleared from the queue.
    if (self->m_StopRequested.load())
        event_base_loopexit(self->m_Base, nullptr);
}

void TcpClientBase::RunTasks()
{
    {
        std::lock_guard<std::mutex> lock(m_TaskMutex);
        m_RunTasks.swap(m_PendingTasks);
    }
    for (std::unique_ptr<TcpTask>& task : m_RunTasks)
    {
        {
            std::lock_guard<std::mutex> lock(m_ConnectionMutex);
            ExecuteTask(*task);
        }
        task.reset();
    }
    m_RunTasks.clear();
}

void TcpClientBase::ExecuteTask(TcpTask& task)
{
    switch (task.type)
    {
        case kTcpTaskAddSyncConnect:
        {
            TcpTaskAddSyncConnect& attach = static_cast<TcpTaskAddSyncConnect&>(task);
            bufferevent* bev = bufferevent_socket_new(m_Base, attach.fd, kTcpClientBevOptions);
            if (bev == nullptr)
            {
                GameTool::Log("net id %u: the socket could not be attached", attach.net_id);
                m_OpenNetIds.erase(attach.net_id);
                PushEvent(new TcpMessageDisconnect(attach.net_id, BEV_EVENT_ERROR, kTcpDisconnectEventText));
                return;  // the task closes the socket
            }
            attach.fd = -1;
            AddConnectionLocked(bev, attach.net_id, std::string(), 0)->connected = true;
            bufferevent_enable(bev, EV_READ | EV_WRITE);
            break;
        }
        case kTcpTaskAddAsyncConnect:
        {
            TcpTaskAddAsyncConnect& connect = static_cast<TcpTaskAddAsyncConnect&>(task);
            bufferevent* bev = bufferevent_socket_new(m_Base, -1, kTcpClientBevOptions);
            if (bev == nullptr)
            {
                GameTool::Log("net id %u: no bufferevent for the connection", connect.net_id);
                m_OpenNetIds.erase(connect.net_id);
                PushEvent(new TcpMessageDisconnect(connect.net_id, BEV_EVENT_ERROR, kTcpDisconnectEventText));
                return;
            }
            TcpConnection* connection = AddConnectionLocked(bev, connect.net_id, connect.host, connect.port);
            bufferevent_enable(bev, EV_READ | EV_WRITE);
            StartLookupLocked(connection);
            break;
        }
        case kTcpTaskSendData:
        {
            TcpTaskSendData& send = static_cast<TcpTaskSendData&>(task);
            auto it = m_Connections.find(send.net_id);
            if (it != m_Connections.end() && send.len != 0)
                bufferevent_write(it->second->bev, send.data.get(), send.len);
            break;
        }
        case kTcpTaskDisconnect:
        {
            TcpTaskDisconnect& disconnect = static_cast<TcpTaskDisconnect&>(task);
            auto it = m_Connections.find(disconnect.net_id);
            if (it == m_Connections.end())
                break;
            PushEvent(new TcpMessageDisconnect(disconnect.net_id, 0, kTcpDisconnectSelfText));
            DestroyConnectionLocked(it->second.get());
            break;
        }
        case kTcpTaskStopService:
            event_base_loopexit(m_Base, nullptr);
            break;
        default:
            break;
    }
}

TcpConnection* TcpClientBase::AddConnectionLocked(bufferevent* bev, uint32_t netId, const std::string& host,
                                                  uint16_t port)
{
    std::unique_ptr<TcpConnection> connection(new TcpConnection());
    connection->client = this;
    connection->bev = bev;
    connection->net_id = netId;
    connection->host = host;
    connection->port = port;
    TcpConnection* raw = connection.get();
    bufferevent_setcb(bev, &TcpClientBase::OnRead, nullptr, &TcpClientBase::OnEvent, raw);
    auto it = m_Connections.find(netId);
    if (it != m_Connections.end())
        DestroyConnectionLocked(it->second.get());
    m_Connections.emplace(netId, std::move(connection));
    return raw;
}

void TcpClientBase::DestroyConnectionLocked(TcpConnection* connection)
{
    auto it = m_Connections.find(connection->net_id);
    if (it == m_Connections.end() || it->second.get() != connection)
        return;
    ReleaseConnectionLocked(connection);
    m_OpenNetIds.erase(connection->net_id);
    m_Connections.erase(it);
}

void TcpClientBase::CloseAllConnections()
{
    // From here on nothing is served: tasks are dropped and no net id is open.
    m_LoopFinished = true;
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    for (auto& entry : m_Connections)
        ReleaseConnectionLocked(entry.second.get());
    m_Connections.clear();
    m_OpenNetIds.clear();
}

void TcpClientBase::OnRead(bufferevent*, void* arg)
{
    TcpConnection* connection = static_cast<TcpConnection*>(arg);
    connection->client->RecvBinaryImpl(connection);
}

void TcpClientBase::OnEvent(bufferevent*, short what, void* arg)
{
    const int socketError = EVUTIL_SOCKET_ERROR();
    TcpConnection* connection = static_cast<TcpConnection*>(arg);
    TcpClientBase* self = connection->client;
    if (what & BEV_EVENT_CONNECTED)
    {
        connection->connected = true;
        GameTool::Log("net id %d connected!", int(connection->net_id));
        self->PostConnected(connection);
    }
    else if (what & (BEV_EVENT_EOF | BEV_EVENT_ERROR))
    {
        // A connect by name that failed on one address goes on with the next one.
        if (!connection->connected && connection->next_address < connection->addresses.size())
        {
            std::lock_guard<std::mutex> lock(self->m_ConnectionMutex);
            self->RetryConnectLocked(connection);
            return;
        }
        if ((what & BEV_EVENT_ERROR) && socketError != 0)
            GameTool::Log("Sock error: %s", evutil_socket_error_to_string(socketError));
        self->DropConnection(connection, what, kTcpDisconnectEventText);
    }
}

void TcpClientBase::PostConnected(TcpConnection* connection)
{
    PushEvent(new TcpMessageConnect(connection->net_id, connection->host, connection->port));
}

void TcpClientBase::DropConnection(TcpConnection* connection, int32_t reason, const char* text)
{
    // Under the connection lock: once the disconnect can be seen, sends to the net id are refused.
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    PushEvent(new TcpMessageDisconnect(connection->net_id, reason, text));
    DestroyConnectionLocked(connection);
}

int TcpClientBase::Send(uint32_t netId, const void* data, uint32_t len)
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    if (m_OpenNetIds.count(netId) == 0)
        return 0;
    auto it = m_Connections.find(netId);
    if (it != m_Connections.end())
    {
        // Thread-safe bufferevent: the write takes its lock; the loop thread sends the bytes.
        if (len != 0)
            bufferevent_write(it->second->bev, data, len);
    }
    else
    {
        PushTask(new TcpTaskSendData(netId, data, len));
    }
    return 1;
}

void TcpClientBase::Close(uint32_t netId)
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    // Sends from now on are refused; the loop thread closes the connection.
    if (m_OpenNetIds.erase(netId) != 0)
        PushTask(new TcpTaskDisconnect(netId));
}

uint32_t TcpClientBase::OpenNetId()
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    uint32_t netId = ++m_LastNetId;
    // A loop that has returned serves no connection any more.
    if (!m_LoopFinished.load())
        m_OpenNetIds.insert(netId);
    return netId;
}

void TcpClientBase::Stop()
{
    m_StopRequested = true;
    PushTask(new TcpTaskStopService());
}

void TcpClientBase::PushTask(TcpTask* task)
{
    std::unique_ptr<TcpTask> owned(task);
    // A loop that has returned runs nothing any more.
    if (m_LoopFinished.load())
        return;
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    m_PendingTasks.push_back(std::move(owned));
}

void TcpClientBase::PushEvent(TcpMessage* message)
{
    std::unique_ptr<TcpMessage> owned(message);
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        m_PendingEvents.push_back(std::move(owned));
    }
    m_EventPushed.notify_all();
}

size_t TcpClientBase::GetPendingEventCount()
{
    std::lock_guard<std::mutex> lock(m_EventMutex);
    return m_PendingEvents.size();
}

bool TcpClientBase::WaitForPendingEvents(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_EventMutex);
    return m_EventPushed.wait_for(lock, timeout, [&] { return m_PendingEvents.size() >= count; });
}

void TcpClientBase::DispatchEvents()
{
    // A callback that dispatches again would deliver later events before earlier ones.
    if (m_Dispatching)
        return;
    struct DispatchScope
    {
        explicit DispatchScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
        ~DispatchScope() { m_Flag = false; }
        bool& m_Flag;
    } scope(m_Dispatching);

    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        m_DispatchEvents.swap(m_PendingEvents);
    }
    for (std::unique_ptr<TcpMessage>& event : m_DispatchEvents)
    {
        switch (event->type)
        {
            case kTcpMessageDisconnect:
                if (m_OnDisconnect)
                {
                    const TcpMessageDisconnect& disconnect = static_cast<const TcpMessageDisconnect&>(*event);
                    m_OnDisconnect(disconnect.net_id, disconnect.reason, disconnect.text);
                }
                break;
            case kTcpMessageRecvData:
                if (m_OnMessage)
                {
                    const TcpMessageRecvData& recv = static_cast<const TcpMessageRecvData&>(*event);
                    m_OnMessage(recv.net_id, recv.msg_id, recv.is_compressed, recv.data.get(), recv.save_data_len);
                }
                break;
            case kTcpMessageConnect:
                if (m_OnConnect)
                {
                    const TcpMessageConnect& connect = static_cast<const TcpMessageConnect&>(*event);
                    m_OnConnect(connect.connected, connect.net_id, connect.host, connect.port);
                }
                break;
            default:
                break;
        }
        event.reset();
    }
    m_DispatchEvents.clear();
}

void TcpClientBase::ClearQueues()
{
    // Clearing right after a stop request must not take the loop's chance to see it.
    if (m_StopRequested.load())
        WaitForLoopEnd();
    std::vector<std::unique_ptr<TcpTask>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_TaskMutex);
        tasks.swap(m_PendingTasks);
    }
    tasks.clear();
    std::vector<std::unique_ptr<TcpMessage>> events;
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        events.swap(m_PendingEvents);
    }
}
}
