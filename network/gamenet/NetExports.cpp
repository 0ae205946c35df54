#include "network/gamenet/NetExports.h"
#include "network/gamenet/GameTcpClient.h"
#include "network/gamenet/NetManager.h"
#include "network/tools/GameTool.h"

extern "C" {
NetManager* qev_net_create()
{
    return new NetManager();
}

void qev_net_destroy(NetManager* manager)
{
    if (manager == nullptr)
        return;
    manager->GetClient().Stop();
    manager->GetClient().ClearQueues();
    delete manager;
}

int32_t qev_net_start(NetManager* manager)
{
    return manager != nullptr ? manager->Start() : -1;
}

void qev_net_run_loop(NetManager* manager)
{
    if (manager != nullptr)
        manager->GetClient().RunLoop();
}

void qev_net_stop_loop(NetManager* manager)
{
    if (manager != nullptr)
        manager->GetClient().Stop();
}

void qev_net_clear_queues(NetManager* manager)
{
    if (manager != nullptr)
        manager->GetClient().ClearQueues();
}

void qev_net_dispatch(NetManager* manager)
{
    if (manager != nullptr)
        manager->GetClient().DispatchEvents();
}

int32_t qev_net_connect(NetManager* manager, const char* host, int32_t port)
{
    uint32_t netId = 0;
    if (manager == nullptr || !manager->GetClient().Connect(host, port, &netId))
        return -1;
    return int32_t(netId);
}

int32_t qev_net_connect_async(NetManager* manager, const char* host, int32_t port)
{
    uint32_t netId = 0;
    if (manager == nullptr)
        return -1;
    // Narrowed to 16 bits, a port out of range would name another port.
    if (port < 0 || port > 65535)
    {
        GameTool::Log("Cannot connect to '%s': port %d is out of range", host != nullptr ? host : "",
                int(port));
        return -1;
    }
    manager->GetClient().ConnectByName(host, uint16_t(port), &netId);
    return int32_t(netId);
}

int32_t qev_net_send_raw(NetManager* manager, uint32_t net_id, uint32_t msg_id, const void* data, int32_t len)
{
    if (manager == nullptr || len < 0 || (len > 0 && data == nullptr))
        return 0;
    return manager->GetClient().SendBinaryImpl(net_id, msg_id, data, uint32_t(len));
}

void qev_net_close(NetManager* manager, int32_t net_id)
{
    if (manager != nullptr)
        manager->GetClient().Close(uint32_t(net_id));
}

void qev_net_set_lua_state(NetManager* manager, lua_State* L, int32_t traceback_ref)
{
    if (manager != nullptr)
        manager->SetLuaState(L, traceback_ref);
}

void qev_net_set_handlers(NetManager* manager, int32_t connect_ref, int32_t disconnect_ref, int32_t message_ref)
{
    if (manager != nullptr)
        manager->SetHandlers(connect_ref, disconnect_ref, message_ref);
}

int32_t qev_net_register_message(NetManager* manager, lua_State* L)
{
    return manager != nullptr ? manager->RegisterMessage(L) : 0;
}

int32_t qev_net_send_message(NetManager* manager, lua_State* L)
{
    return manager != nullptr ? manager->SendMessage(L) : 0;
}
}
