#pragma once
// Flat C exports of the network part of the native core library. The handle is the opaque
// NetManager pointer that qev_net_create returns; every export takes it first and treats a null
// handle as failure.
//
// Use: create -> set_lua_state -> start -> qev_net_run_loop on a thread of the caller's (it returns
// when the loop stops) -> set_handlers -> once per frame qev_net_dispatch on the main thread.
// Stopping: stop_loop, then clear_queues (which waits for the loop to return), join the loop thread,
// destroy. A manager runs its loop once; to start again create a new one.
//
// Lua handlers (registry references given to qev_net_set_handlers; 0 = none). Each runs on the main
// thread inside qev_net_dispatch, in a protected call with the error handler of qev_net_set_lua_state,
// and returns nothing. A Lua error is handed to the error handler and goes no further; the events
// after it are still delivered. Without an error handler function no handler runs (logged once).
//   connect(net id, host, port)      a connect by name (qev_net_connect_async) succeeded; host and port
//                                    as given. A blocking connect gives no connect event.
//   disconnect(net id)               the connection ended: closed by qev_net_close, by the server, by
//                                    an error, or a connect by name that failed (then it is the only
//                                    event of that net id). Once per net id at most: connections
//                                    still open when the loop stops end without one.
//   message(net id, msg id[, table]) a frame arrived; the table is the payload decoded by the schema
//                                    registered for msg id, and is missing when there is no schema or
//                                    the payload does not match it. A compressed payload that does
//                                    not inflate within 1 MB is dropped (logged), without a call.
//
// Blocking and asynchronous connects. qev_net_connect resolves the name with the system's resolver
// and connects on the calling thread, blocking it for as long as that takes (name servers and
// connect time-outs included); it returns the net id of a connected socket, or -1 and no event.
// qev_net_connect_async returns a net id at once; the loop thread resolves the name and connects, and
// the outcome arrives in a later qev_net_dispatch as a connect event, or as a disconnect event when
// the connect failed. Bytes sent to its net id before then wait and go out once it is connected.
// Both try every address the name resolves to, in the resolver's order, until one connects.
//
// Messages of the library (connect failures, name and socket errors, refused frames and payloads)
// go to the logger installed with qev_tool_set_logger (GameTool.h), or to stderr without one. The
// logger is called on the thread that logs, the loop thread included.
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
// Blocking connect (see above): the new net id, or -1 (also for a port outside 0..65535).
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
