#include "Managed/Game/Net/NetClient.h"
#include <chrono>
#include <cstdio>
#include <ctime>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Startup/GameLauncher.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "network/gamenet/NetExports.h"

namespace VelmoGame
{
namespace
{
// The heartbeat's payload: the four bytes of the 32-bit integer 0.
constexpr uint8_t kHeartbeatBytes[4] = {0, 0, 0, 0};

int32_t ReferenceOf(const Korlex::StrongHandle& handle)
{
    auto* function = static_cast<VelmoLua::LuaFunctionRef*>(handle.Get());
    return function != nullptr ? function->GetReference() : 0;
}
} // namespace

NetClient::NetClient() = default;

NetClient::~NetClient()
{
    Stop();
}

void NetClient::Start()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Running = true;
    if (m_Handle != nullptr)
        return;
    NetManager* handle = qev_net_create();
    qev_net_set_lua_state(handle, LuaManager::MainState(), LuaManager::TracebackRef());
    if (qev_net_start(handle) != 0)
    {
        VelmoLua::LuaLogger::LogError("NetClient: the native client could not start");
        qev_net_destroy(handle);
        return;
    }
    m_Handle = handle;
    lock.unlock();
    ApplyHandlers();
    m_LoopThread = Korlex::StartManagedThread([handle] { qev_net_run_loop(handle); });
}

void NetClient::StopWorker()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        worker = std::move(m_WorkerThread);
    }
    m_WorkerWake.notify_all();
    if (worker.joinable())
        worker.join();
}

void NetClient::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Running = false;
    }
    StopWorker();
    NetManager* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        handle = m_Handle;
        m_Handle = nullptr;
    }
    if (handle == nullptr)
        return;
    qev_net_stop_loop(handle);
    qev_net_clear_queues(handle); // waits for the loop to return
    if (m_LoopThread.joinable())
        m_LoopThread.join();
    qev_net_destroy(handle);
}

void NetClient::Dispatch()
{
    if (NetManager* handle = Handle())
        qev_net_dispatch(handle);
}

int32_t NetClient::Connect(const std::string& host, int32_t port)
{
    NetManager* handle = Handle();
    return handle != nullptr ? qev_net_connect(handle, host.c_str(), port) : -1;
}

int32_t NetClient::ConnectAsync(const std::string& host, int32_t port)
{
    NetManager* handle = Handle();
    return handle != nullptr ? qev_net_connect_async(handle, host.c_str(), port) : -1;
}

void NetClient::Close(int32_t netId)
{
    if (NetManager* handle = Handle())
        qev_net_close(handle, netId);
}

void NetClient::SetHandlers(VelmoLua::LuaFunctionRef* onConnect, VelmoLua::LuaFunctionRef* onDisconnect,
                            VelmoLua::LuaFunctionRef* onMessage)
{
    m_OnConnect.Reset(onConnect);
    m_OnDisconnect.Reset(onDisconnect);
    m_OnMessage.Reset(onMessage);
    if (onConnect == nullptr || onDisconnect == nullptr || onMessage == nullptr)
        Korlex::RaiseNullReference("NetClient.SetHandlers needs three functions");
    ApplyHandlers();
}

void NetClient::ApplyHandlers()
{
    NetManager* handle = Handle();
    if (handle == nullptr || m_OnConnect.Get() == nullptr || m_OnDisconnect.Get() == nullptr ||
        m_OnMessage.Get() == nullptr)
        return;
    qev_net_set_handlers(handle, ReferenceOf(m_OnConnect), ReferenceOf(m_OnDisconnect),
                         ReferenceOf(m_OnMessage));
}

void NetClient::SetWorkerTarget(int32_t netId, int32_t messageId)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_HeartbeatNetId = netId;
    m_HeartbeatMessageId = messageId;
}

void NetClient::SetWorkerEnabled(bool enabled, int32_t intervalMs)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (enabled == m_WorkerEnabled)
            return;
        m_WorkerEnabled = enabled;
        if (enabled)
        {
            m_IntervalMs = intervalMs < 1 ? 1 : intervalMs;
            if (!m_WorkerThread.joinable())
                m_WorkerThread = Korlex::StartManagedThread([this] { WorkerLoop(); });
            return;
        }
    }
    StopWorker();
}

void NetClient::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    auto next = std::chrono::steady_clock::now();
    while (m_Running && m_WorkerEnabled)
    {
        if (m_WorkerWake.wait_until(lock, next, [this] { return !m_Running || !m_WorkerEnabled; }))
            break;
        NetManager* handle = m_Handle;
        const int32_t netId = m_HeartbeatNetId;
        const int32_t messageId = m_HeartbeatMessageId;
        const int32_t interval = m_IntervalMs;
        ++m_HeartbeatCount;
        if (m_RecentHeartbeats.size() == 8)
            m_RecentHeartbeats.erase(m_RecentHeartbeats.begin());
        m_RecentHeartbeats.push_back(std::chrono::steady_clock::now());
        lock.unlock();
        const std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%H:%M:%S", std::localtime(&now));
        char line[96];
        std::snprintf(line, sizeof(line), Contract::Messages::kHeartbeat, stamp);
        // Logged on the main thread at its next frame, as every line of another thread.
        GameLauncher::OnNativeLog(line);
        if (handle != nullptr)
            qev_net_send_raw(handle, static_cast<uint32_t>(netId), static_cast<uint32_t>(messageId),
                             kHeartbeatBytes, sizeof(kHeartbeatBytes));
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval);
        lock.lock();
    }
}

bool NetClient::WorkerEnabled() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_WorkerEnabled;
}

bool NetClient::Running() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Running;
}

NetManager* NetClient::Handle() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Handle;
}

int64_t NetClient::HeartbeatCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_HeartbeatCount;
}

std::vector<std::chrono::steady_clock::time_point> NetClient::RecentHeartbeats() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_RecentHeartbeats;
}

int32_t NetClient::RegisterMessage(lua_State* L)
{
    NetManager* handle = Handle();
    return handle != nullptr ? qev_net_register_message(handle, L) : 0;
}

int32_t NetClient::SendMessage(lua_State* L)
{
    NetManager* handle = Handle();
    return handle != nullptr ? qev_net_send_message(handle, L) : 0;
}
} // namespace VelmoGame
