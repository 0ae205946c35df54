#pragma once
// The game's owner of the core library's TCP client: creates it, gives it the main Lua state, runs its
// event loop on a managed background thread, can run a second thread that sends a heartbeat (four zero
// bytes under a configured message id) at an interval, and offers connect, close, raw send and the two
// Lua functions that register schemas and send messages.
//
// Threads: everything but the two background threads runs on the main thread. The heartbeat worker
// reads the shared fields under a lock and waits for its next send time on a condition variable; Stop
// ends both threads cooperatively (the loop is asked to stop first), joins them and destroys the native
// client, so a later Start makes a new one and gives it the kept Lua handlers again.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Managed/Game/Startup/Singleton.h"
#include "Platform/Korlex/GCHandle.h"

struct lua_State;
class NetManager;

namespace VelmoLua
{
class LuaFunctionRef;
}

namespace VelmoGame
{
class NetClient : public Singleton<NetClient>
{
  public:
    NetClient();
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Creates and starts the native client and its loop thread when none runs; running = true.
    void Start();
    // Ends the worker and the loop, clears the native queues and destroys the native client.
    void Stop();
    // Delivers the native client's queued events to the Lua handlers (main thread); nothing when stopped.
    void Dispatch();
    // -1 when stopped or when the native client refuses (a port outside 0..65535 included).
    int32_t Connect(const std::string& host, int32_t port);
    int32_t ConnectAsync(const std::string& host, int32_t port);
    void Close(int32_t netId);
    // Keeps the handlers (given to every native client this object makes) and hands their registry
    // references to the native client. A null handler: the given ones are kept, then a null-reference
    // error is raised before the native client changes.
    void SetHandlers(VelmoLua::LuaFunctionRef* onConnect, VelmoLua::LuaFunctionRef* onDisconnect,
                     VelmoLua::LuaFunctionRef* onMessage);
    // The connection and message id of the heartbeat; taken by the worker at its next send.
    void SetWorkerTarget(int32_t netId, int32_t messageId);
    // Switching on takes the interval (milliseconds, at least 1) and starts the worker; switching on
    // while on changes nothing; switching off ends the worker.
    void SetWorkerEnabled(bool enabled, int32_t intervalMs);
    bool WorkerEnabled() const;
    bool Running() const;
    NetManager* Handle() const;
    // Lua stack of the calling state: slot 2 message id, slot 3 field specs. 1 accepted, 0 not.
    int32_t RegisterMessage(lua_State* L);
    // Slot 2 net id, slot 3 message id, slot 4 message table. 1 sent, 0 not.
    int32_t SendMessage(lua_State* L);
    // Heartbeats sent so far, and when the last few were sent (oldest first), for checks of the interval.
    int64_t HeartbeatCount() const;
    std::vector<std::chrono::steady_clock::time_point> RecentHeartbeats() const;

    // The binding's Lua functions: argument 1 the client object; results true and the native answer.
    static int LuaRegisterMessage(lua_State* L);
    static int LuaSendMessage(lua_State* L);

  private:
    void StopWorker();
    void WorkerLoop();
    void ApplyHandlers();

    mutable std::mutex m_Lock; // guards every field the worker reads
    std::condition_variable m_WorkerWake;
    NetManager* m_Handle = nullptr;
    std::thread m_LoopThread;
    std::thread m_WorkerThread;
    bool m_Running = false;
    bool m_WorkerEnabled = false;
    int32_t m_IntervalMs = 0;
    int32_t m_HeartbeatNetId = 0;
    int32_t m_HeartbeatMessageId = 0;
    int64_t m_HeartbeatCount = 0;
    std::vector<std::chrono::steady_clock::time_point> m_RecentHeartbeats;
    Korlex::StrongHandle m_OnConnect;
    Korlex::StrongHandle m_OnDisconnect;
    Korlex::StrongHandle m_OnMessage;
};
} // namespace VelmoGame
