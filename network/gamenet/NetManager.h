#pragma once
// Ties the game server client to Lua: owns one GameTcpClient and one MessageSchemaCodec, holds the
// main Lua state with the registry references of the connect, message and disconnect handlers, and
// turns every event into a protected call of its handler (with the host's error handler) on the main
// thread, inside DispatchEvents.
#include <cstdint>
#include <memory>
#include <string>
#include "network/gamenet/MessageSchemaCodec.h"

struct lua_State;

namespace GameNet
{
class GameTcpClient;
}

class NetManager
{
public:
    NetManager();
    // Stops the loop if it still runs on another thread and waits for it to return.
    ~NetManager();
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // Installs the client's callbacks and switches libevent to thread-safe operation (0, or -1 when
    // that fails). Before the loop thread starts.
    int32_t Start();
    // A traceback reference that is not a function silences every handler; that is logged once per
    // SetLuaState.
    void SetLuaState(lua_State* L, int32_t tracebackRef);
    void SetHandlers(int32_t connectRef, int32_t disconnectRef, int32_t messageRef);

    // Both read the stack of the calling Lua state (slot 1 the script's client object).
    // Registers slot 3's field specs under the message id of slot 2.
    int32_t RegisterMessage(lua_State* caller);
    // Encodes slot 4 by the schema of message id slot 3 and sends it to net id slot 2.
    int32_t SendMessage(lua_State* caller);

    GameNet::GameTcpClient& GetClient() { return *m_Client; }
    MessageSchemaCodec& GetCodec() { return m_Codec; }
    lua_State* GetLuaState() const { return m_L; }

private:
    void OnConnect(bool connected, uint32_t netId, const std::string& host, uint16_t port);
    void OnDisconnect(uint32_t netId, int32_t reason, const std::string& text);
    void OnMessage(uint32_t netId, uint32_t msgId, bool isCompressed, const char* data, uint32_t len);
    // Pushes the error handler and the handler; false (stack unchanged) when either is missing.
    bool PushHandler(int32_t handlerRef, int* errorHandlerIndex);
    void CallHandler(int argumentCount, int errorHandlerIndex);
    // Decodes in protected mode; pushes the message table and returns 1, or pushes nothing and returns 0.
    int PushDecodedMessage(uint32_t msgId, const uint8_t* payload, uint32_t length);

    std::unique_ptr<GameNet::GameTcpClient> m_Client;
    MessageSchemaCodec m_Codec;
    int32_t m_MessageRef = 0;
    int32_t m_DisconnectRef = 0;
    int32_t m_ConnectRef = 0;
    lua_State* m_L = nullptr;
    int32_t m_TracebackRef = 0;
    bool m_ReportedBadErrorHandler = false;
};
