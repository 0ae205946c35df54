#pragma once
// Flat C exports of the network part of the native core library. The handle is the opaque
// NetManager pointer that qev_net_create returns; every export takes it first and treats a null
// handle as failure.
//
// Use: create -> set_lua_state -> start -> qev_net_run_loop on a thread of the caller's (it returns
// when the loop stops) -> set_handlers -> once per frame qev_net_dispatch on the main thread.
// Stopping: stop_loop, then clear_queues (which waits for the loop to return), join the loop thread,
// destroy. A manager runs its loop once; to start again create a new one.
#include <cstdint>

struct lua_State;
class NetManager;

extern "C" {
NetManager* qev_net_create();
// Frees a manager. Stops its loop and waits for it to return if it still runs; never call it on the
// loop thread or while the loop thread may still enter qev_net_run_loop.
void qev_net_destroy(NetManager* manager);
// 0, or -1 when libevent's thread locking cannot be switched on.
int32_t qev_net_start(NetManager* manager);
void qev_net_run_loop(NetManager* manager);
void qev_net_stop_loop(NetManager* manager);
void qev_net_clear_queues(NetManager* manager);
void qev_net_dispatch(NetManager* manager);
// Blocking connect: the new net id, or -1 (also for a port outside 0..65535).
int32_t qev_net_connect(NetManager* manager, const char* host, int32_t port);
// Connect by host name on the loop thread: the new net id (the outcome arrives as an event), or -1
// for a port outside 0..65535.
int32_t qev_net_connect_async(NetManager* manager, const char* host, int32_t port);
// Sends the bytes as one message payload: 1, or 0 when they do not fit one frame or the net id has no
// open or opening connection (never opened, closed, or -1 from a failed connect).
int32_t qev_net_send_raw(NetManager* manager, uint32_t net_id, uint32_t msg_id, const void* data, int32_t len);
void qev_net_close(NetManager* manager, int32_t net_id);
void qev_net_set_lua_state(NetManager* manager, lua_State* L, int32_t traceback_ref);
void qev_net_set_handlers(NetManager* manager, int32_t connect_ref, int32_t disconnect_ref, int32_t message_ref);
// Called from a Lua C function running on L (the main state or one of its coroutines): slot 1 is the
// script's client object, slot 2 the message id, slot 3 the list of field specs. 1 registered (or
// registered already), 0 otherwise.
int32_t qev_net_register_message(NetManager* manager, lua_State* L);
// Called from a Lua C function running on L: slot 2 the net id, slot 3 the message id, slot 4 the
// message table. 1 sent, 0 not (no schema, an encoding failure, no open or opening connection).
int32_t qev_net_send_message(NetManager* manager, lua_State* L);
}
