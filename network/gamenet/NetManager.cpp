#include "network/gamenet/NetManager.h"
#include <event2/thread.h>
#include <lauxlib.h>
#include <lua.h>
#include "network/gamenet/GameTcpClient.h"
#include "network/tools/GameTool.h"
#include "network/tools/InflateBuffer.h"

namespace
{
// One inflate buffer for every manager; main thread only.
uint8_t* NetManagerInflateBuffer()
{
    static std::unique_ptr<uint8_t[]> buffer(new uint8_t[GameNet::kMaxInflatedPayload]);
    return buffer.get();
}

struct NetManagerDecodeRequest
{
    MessageSchemaCodec* codec;
    uint32_t msgId;
    const uint8_t* payload;
    int32_t length;
};

int NetManagerDecodeProtected(lua_State* L)
{
    const NetManagerDecodeRequest* request = static_cast<const NetManagerDecodeRequest*>(lua_touserdata(L, 1));
    return request->codec->Decode(L, request->msgId, request->payload, request->length);
}
}

NetManager::NetManager() : m_Client(new GameNet::GameTcpClient())
{
}

NetManager::~NetManager()
{
    m_Client->Stop();
    m_Client->WaitForLoopEnd();
}

int32_t NetManager::Start()
{
    m_Client->SetCallbacks(
        [this](bool connected, uint32_t netId, const std::string& host, uint16_t port) {
            OnConnect(connected, netId, host, port);
        },
        [this](uint32_t netId, int32_t reason, const std::string& text) { OnDisconnect(netId, reason, text); },
        [this](uint32_t netId, uint32_t msgId, bool isCompressed, const char* data, uint32_t len) {
            OnMessage(netId, msgId, isCompressed, data, len);
        });
    return evthread_use_pthreads();
}

void NetManager::SetLuaState(lua_State* L, int32_t tracebackRef)
{
    m_L = L;
    m_TracebackRef = tracebackRef;
    m_ReportedBadErrorHandler = false;
}

void NetManager::SetHandlers(int32_t connectRef, int32_t disconnectRef, int32_t messageRef)
{
    m_ConnectRef = connectRef;
    m_DisconnectRef = disconnectRef;
    m_MessageRef = messageRef;
}

int32_t NetManager::RegisterMessage(lua_State* caller)
{
    if (m_L == nullptr || caller == nullptr)
        return 0;
    return m_Codec.RegisterSchema(caller);
}

int32_t NetManager::SendMessage(lua_State* caller)
{
    if (m_L == nullptr || caller == nullptr)
        return 0;
    if (!m_Codec.Encode(caller))
        return 0;
    uint32_t netId = LuaValueToUint32(caller, 2);
    uint32_t msgId = LuaValueToUint32(caller, 3);
    return m_Client->SendBinaryImpl(netId, msgId, m_Codec.GetBuffer(), uint32_t(m_Codec.GetLength()));
}

bool NetManager::PushHandler(int32_t handlerRef, int* errorHandlerIndex)
{
    lua_State* L = m_L;
    if (L == nullptr || handlerRef == 0 || !lua_checkstack(L, 8))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_TracebackRef);
    if (!lua_isfunction(L, -1))
    {
        // No handler runs without the error handler: say so once, not once per event.
        if (!m_ReportedBadErrorHandler)
            GameTool::Log("NetManager: the error handler (registry reference %d) is a %s, not a function: no Lua "
                          "handler is called",
                          int(m_TracebackRef), luaL_typename(L, -1));
        m_ReportedBadErrorHandler = true;
        lua_pop(L, 1);
        return false;
    }
    *errorHandlerIndex = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 2);
        return false;
    }
    return true;
}

void NetManager::CallHandler(int argumentCount, int errorHandlerIndex)
{
    // The error handler has produced its traceback; the error goes no further.
    lua_pcall(m_L, argumentCount, 0, errorHandlerIndex);
    lua_settop(m_L, errorHandlerIndex - 1);
}

void NetManager::OnConnect(bool, uint32_t netId, const std::string& host, uint16_t port)
{
    int errorHandlerIndex = 0;
    if (!PushHandler(m_ConnectRef, &errorHandlerIndex))
        return;
    lua_pushinteger(m_L, netId);
    lua_pushlstring(m_L, host.data(), host.size());
    lua_pushinteger(m_L, port);
    CallHandler(3, errorHandlerIndex);
}

void NetManager::OnDisconnect(uint32_t netId, int32_t, const std::string&)
{
    int errorHandlerIndex = 0;
    if (!PushHandler(m_DisconnectRef, &errorHandlerIndex))
        return;
    lua_pushinteger(m_L, netId);
    CallHandler(1, errorHandlerIndex);
}

void NetManager::OnMessage(uint32_t netId, uint32_t msgId, bool isCompressed, const char* data, uint32_t len)
{
    if (len > GameNet::kMaxInflatedPayload)
    {
        GameTool::Log("NetManager: message %u of net id %u dropped: its payload of %u bytes is too large", msgId,
                      netId, len);
        return;
    }
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(data);
    uint32_t length = len;
    if (isCompressed)
    {
        uint8_t* inflated = NetManagerInflateBuffer();
        uint32_t inflatedLength = 0;
        int32_t status = InflateBuffer(payload, length, inflated, GameNet::kMaxInflatedPayload, &inflatedLength);
        if (status != 0)
        {
            GameTool::Log("NetManager: message %u of net id %u dropped: its compressed payload does not inflate "
                          "within %u bytes (zlib status %d)",
                          msgId, netId, GameNet::kMaxInflatedPayload, int(status));
            return;
        }
        payload = inflated;
        length = inflatedLength;
    }

    int errorHandlerIndex = 0;
    if (!PushHandler(m_MessageRef, &errorHandlerIndex))
        return;
    lua_pushinteger(m_L, netId);
    lua_pushinteger(m_L, msgId);
    int decoded = PushDecodedMessage(msgId, payload, length);
    CallHandler(2 + decoded, errorHandlerIndex);
}

int NetManager::PushDecodedMessage(uint32_t msgId, const uint8_t* payload, uint32_t length)
{
    lua_State* L = m_L;
    NetManagerDecodeRequest request = {&m_Codec, msgId, payload, int32_t(length)};
    int base = lua_gettop(L);
    lua_pushcfunction(L, &NetManagerDecodeProtected);
    lua_pushlightuserdata(L, &request);
    if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK)
    {
        const char* error = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(error object)";
        GameTool::Log("NetManager: decoding message %u failed: %s", msgId, error);
        lua_settop(L, base);
        return 0;
    }
    return lua_gettop(L) - base;
}
