// The bodies of the game's classes as scripts hold them (the network client, the native event queue, the
// state machine and the configuration), and the binding's hand-written Lua functions.
#include <memory>
#include <vector>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Net/NetClient.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Startup/GameState.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/String.h"

namespace
{
using B = VelmoLua::LuaBindingBase;
using ScriptNetClient = VelmoGame::Scripting::NetClient;
using ScriptQueue = VelmoGame::Scripting::NativeMessageQueue;

// The client behind a script object: the shared one for GetInstance's object, else one of its own made on
// first use. Clients of the scripts' own objects are kept for the process in this registry (a finaliser
// runs on the collector's thread and cannot stop the client's threads safely).
VelmoGame::NetClient& CoreOf(ScriptNetClient* self)
{
    if (self->m_Shared)
        return VelmoGame::NetClient::Instance();
    if (self->m_Core == nullptr)
    {
        static auto* kept = new std::vector<std::unique_ptr<VelmoGame::NetClient>>();
        kept->push_back(std::make_unique<VelmoGame::NetClient>());
        self->m_Core = kept->back().get();
    }
    return *static_cast<VelmoGame::NetClient*>(self->m_Core);
}

std::string Text(Korlex::String* text)
{
    return text != nullptr ? Korlex::ToUtf8(text) : std::string();
}

// A script queue that is not the shared one keeps its events here, by object.
VelmoGame::NativeEventQueue& QueueOf(ScriptQueue* self)
{
    if (self->m_Shared)
        return VelmoGame::NativeEventQueue::Instance();
    static VelmoGame::NativeEventQueue privateQueue;
    return privateQueue;
}

VelmoLua::LuaFunctionRef* FunctionAt(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return nullptr;
    Korlex::Object* function = B::CheckVar(L, index);
    if (!Korlex::IsInstanceOf(function, VelmoLua::LuaFunctionRef::StaticClass()))
        B::Fail("argument %d must be a function", index);
    return static_cast<VelmoLua::LuaFunctionRef*>(function);
}
} // namespace

namespace VelmoGame::Scripting
{
void NetClient::Start()
{
    CoreOf(this).Start();
}

void NetClient::Dispatch()
{
    CoreOf(this).Dispatch();
}

void NetClient::Stop()
{
    CoreOf(this).Stop();
}

int32_t NetClient::Connect(Korlex::String* host, int32_t port)
{
    return CoreOf(this).Connect(Text(host), port);
}

int32_t NetClient::ConnectAsync(Korlex::String* host, int32_t port, uint64_t)
{
    return CoreOf(this).ConnectAsync(Text(host), port);
}

void NetClient::Close(int32_t netId)
{
    CoreOf(this).Close(netId);
}

void NetClient::SetWorkerEnabled(bool enabled, int32_t, int32_t intervalMs)
{
    CoreOf(this).SetWorkerEnabled(enabled, intervalMs);
}

void NetClient::SetWorkerTarget(int32_t netId, int32_t messageId)
{
    CoreOf(this).SetWorkerTarget(netId, messageId);
}

NetClient* NetClient::GetInstance()
{
    static Korlex::StrongHandle shared;
    if (shared.Get() == nullptr)
    {
        auto* made = Korlex::New<NetClient>();
        made->m_Shared = true;
        shared.Reset(made);
    }
    return static_cast<NetClient*>(shared.Get());
}

Korlex::String* NativeMessageQueue::GetNativeString()
{
    return Korlex::NewStringFromUtf8(QueueOf(this).PlatformText());
}

Korlex::String* NativeMessageQueue::GetConfigString()
{
    const std::optional<std::string>& value = QueueOf(this).ServerValue();
    return value.has_value() ? Korlex::NewStringFromUtf8(*value) : nullptr;
}

NativeMessageQueue* NativeMessageQueue::GetInstance()
{
    static Korlex::StrongHandle shared;
    if (shared.Get() == nullptr)
    {
        auto* made = Korlex::New<NativeMessageQueue>();
        made->m_Shared = true;
        shared.Reset(made);
    }
    return static_cast<NativeMessageQueue*>(shared.Get());
}

void GameStateMachine::ChangeState(int32_t index)
{
    VelmoGame::GameStateMachine::Instance().ChangeState(index);
}

int32_t GameStateMachine::CurrentIndex()
{
    return VelmoGame::GameStateMachine::Instance().CurrentIndex();
}

Korlex::String* GameConfig::GetString(Korlex::String* key, Korlex::String* fallback)
{
    if (!VelmoGame::GameConfig::Has(Text(key)))
        return fallback;
    return Korlex::NewStringFromUtf8(VelmoGame::GameConfig::GetString(Text(key), ""));
}

bool GameConfig::GetBool(Korlex::String* key, bool fallback)
{
    return VelmoGame::GameConfig::GetBool(Text(key), fallback);
}

int32_t GameConfig::GetInt(Korlex::String* key, int32_t fallback)
{
    return VelmoGame::GameConfig::GetInt(Text(key), fallback);
}

void GameConfig::Set(Korlex::String* key, Korlex::String* value)
{
    VelmoGame::GameConfig::Set(Text(key), Text(value));
}

void GameConfig::SetExtra(Korlex::String* key, Korlex::String* value)
{
    VelmoGame::GameConfig::SetExtra(Text(key), Text(value));
}

Korlex::String* GameConfig::GetExtra(Korlex::String* key)
{
    return Korlex::NewStringFromUtf8(VelmoGame::GameConfig::GetExtra(Text(key)));
}
} // namespace VelmoGame::Scripting

int LuaGame_NetClient_SetHandlers(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        auto* self = B::CheckSelfAs<ScriptNetClient>(L);
                        VelmoLua::LuaFunctionRef* onConnect = FunctionAt(L, 2);
                        VelmoLua::LuaFunctionRef* onDisconnect = FunctionAt(L, 3);
                        VelmoLua::LuaFunctionRef* onMessage = FunctionAt(L, 4);
                        CoreOf(self).SetHandlers(onConnect, onDisconnect, onMessage);
                        return B::ReturnOk(L);
                    });
}

int LuaGame_NetClient_RegisterMessage(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        auto* self = B::CheckSelfAs<ScriptNetClient>(L);
                        const int32_t accepted = CoreOf(self).RegisterMessage(L);
                        B::PushSuccessFlag(L, true);
                        lua_pushboolean(L, accepted != 0);
                        return 2;
                    });
}

int LuaGame_NetClient_SendMessage(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        auto* self = B::CheckSelfAs<ScriptNetClient>(L);
                        const int32_t sent = CoreOf(self).SendMessage(L);
                        B::PushSuccessFlag(L, true);
                        lua_pushboolean(L, sent != 0);
                        return 2;
                    });
}

int LuaGame_NetClient_GetHandle(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        auto* self = B::CheckSelfAs<ScriptNetClient>(L);
                        B::PushSuccessFlag(L, true);
                        void* handle =
                            self->m_Core != nullptr ? static_cast<void*>(CoreOf(self).Handle()) : nullptr;
                        B::PushObject(L, Korlex::Box(&Korlex::gIntPtrClass, &handle));
                        return 2;
                    });
}

int LuaGame_NativeMessageQueue_PostMessage(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        auto* self = B::CheckSelfAs<ScriptQueue>(L);
                        std::string name = Text(B::CheckString(L, 2));
                        QueueOf(self).EnqueueTable(L, std::move(name), 3);
                        return B::ReturnOk(L);
                    });
}

#include "Managed/Game/Net/AoiProfilerClients.h"
#include "Runtime/Input/TimeManager.h"

namespace VelmoGame::Scripting
{
namespace
{
template <class T> T* SharedScriptObject(Korlex::StrongHandle& shared)
{
    if (shared.Get() == nullptr)
        shared.Reset(Korlex::New<T>());
    return static_cast<T*>(shared.Get());
}
} // namespace

void AoiClient::Update()
{
    VelmoGame::AoiClient::Instance().Update();
}

void AoiClient::SetGrid(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight)
{
    VelmoGame::AoiClient::Instance().SetGrid(width, height, cellWidth, cellHeight);
}

void AoiClient::Clear()
{
    VelmoGame::AoiClient::Instance().Clear();
}

int32_t AoiClient::AddMarker(int32_t x, int32_t y, int32_t mask, int32_t value)
{
    return VelmoGame::AoiClient::Instance().AddMarker(x, y, mask, value);
}

void AoiClient::MoveMarker(int32_t id, int32_t x, int32_t y)
{
    VelmoGame::AoiClient::Instance().MoveMarker(id, x, y);
}

void AoiClient::RemoveMarker(int32_t id)
{
    VelmoGame::AoiClient::Instance().RemoveMarker(id);
}

int32_t AoiClient::AddWatcher(int32_t x, int32_t y, int32_t rangeX, int32_t rangeY, int32_t mask)
{
    return VelmoGame::AoiClient::Instance().AddWatcher(x, y, rangeX, rangeY, mask);
}

void AoiClient::MoveWatcher(int32_t id, int32_t x, int32_t y)
{
    VelmoGame::AoiClient::Instance().MoveWatcher(id, x, y);
}

void AoiClient::RemoveWatcher(int32_t id)
{
    VelmoGame::AoiClient::Instance().RemoveWatcher(id);
}

Korlex::String* AoiClient::GetInfo()
{
    return nullptr;
}

AoiClient* AoiClient::GetInstance()
{
    static Korlex::StrongHandle shared;
    return SharedScriptObject<AoiClient>(shared);
}

void ProfilerClient::Start()
{
    VelmoGame::ProfilerClient::Instance().Start();
}

void ProfilerClient::Stop()
{
    VelmoGame::ProfilerClient::Instance().Stop();
}

void ProfilerClient::Save()
{
    TimeManager* time = GetTimeManagerIfExists();
    VelmoGame::ProfilerClient::Instance().Save(time != nullptr ? time->GetFrameCount() : 0);
}

void ProfilerClient::AddUserData(Korlex::String* key, Korlex::String* text)
{
    VelmoGame::ProfilerClient::Instance().AddUserData(Text(key), Text(text));
}

int32_t ProfilerClient::GetElapsedMs()
{
    return VelmoGame::ProfilerClient::Instance().ElapsedMs();
}

ProfilerClient* ProfilerClient::GetInstance()
{
    static Korlex::StrongHandle shared;
    return SharedScriptObject<ProfilerClient>(shared);
}
} // namespace VelmoGame::Scripting

int LuaGame_AoiClient_SetHandlers(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        B::CheckSelfAs<VelmoGame::Scripting::AoiClient>(L);
                        VelmoLua::LuaFunctionRef* onEnter = FunctionAt(L, 2);
                        VelmoLua::LuaFunctionRef* onLeave = FunctionAt(L, 3);
                        VelmoGame::AoiClient::Instance().SetHandlers(onEnter, onLeave);
                        return B::ReturnOk(L);
                    });
}

int LuaGame_AoiClient_QueryWatcher(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        B::CheckSelfAs<VelmoGame::Scripting::AoiClient>(L);
                        const int32_t id = B::CheckInteger<int32_t>(L, 2);
                        VelmoGame::AoiClient::Instance().QueryWatcher(id, FunctionAt(L, 3));
                        return B::ReturnOk(L);
                    });
}

#include "Managed/Game/Tools/GameTools.h"
#include "Managed/Game/Tools/JsonLua.h"
#include "Managed/Game/Tools/LocalSettings.h"

namespace VelmoGame::Scripting
{
Korlex::String* NativePlugin::FormatInt(int32_t value)
{
    return Korlex::NewStringFromUtf8(GameTools::FormatInt(value));
}

Korlex::String* NativePlugin::Md5(Korlex::String* text)
{
    const std::u16string_view units = text != nullptr ? text->View() : std::u16string_view();
    return Korlex::NewStringFromUtf8(GameTools::Md5HexAscii(units));
}

Korlex::String* NativePlugin::Md5Utf8(Korlex::String* text)
{
    return Korlex::NewStringFromUtf8(GameTools::Md5HexUtf8(Text(text)));
}

int64_t NativePlugin::GetUnixTime()
{
    return GameTools::UnixTime();
}

int32_t NativePlugin::CompareText(Korlex::String* a, Korlex::String* b)
{
    return GameTools::CompareText(Text(a), Text(b));
}

void NativePlugin::RestartStopwatch()
{
    GameTools::StopwatchRestart();
}

void NativePlugin::StopStopwatch()
{
    GameTools::StopwatchStop();
}

int64_t NativePlugin::GetStopwatchMs()
{
    return GameTools::StopwatchElapsedMs();
}

void NativePlugin::SetBrightness(float value)
{
    GameTools::SetBrightness(value);
}

float NativePlugin::GetBrightness()
{
    return GameTools::GetBrightness();
}

int32_t NativePlugin::GetPlatformCode()
{
    return GameTools::PlatformCode();
}

int32_t NativePlugin::GetSafeAreaTop()
{
    return GameTools::SafeAreaTop();
}

void NativePlugin::CopyText(Korlex::String* text)
{
    GameTools::CopyToClipboard(Text(text));
}

void GamePrefs::Init()
{
    LocalSettings::Instance().Init();
}

void GamePrefs::Release()
{
    LocalSettings::Instance().Shutdown();
}

void GamePrefs::SetString(Korlex::String* key, Korlex::String* value)
{
    LocalSettings::Instance().SetString(Text(key), Text(value));
}

Korlex::String* GamePrefs::GetString(Korlex::String* key, Korlex::String* fallback)
{
    if (!LocalSettings::Instance().HasKey(Text(key)))
        return fallback;
    return Korlex::NewStringFromUtf8(LocalSettings::Instance().GetString(Text(key), ""));
}

void GamePrefs::SetInt(Korlex::String* key, int32_t value)
{
    LocalSettings::Instance().SetInt(Text(key), value);
}

int32_t GamePrefs::GetInt(Korlex::String* key, int32_t fallback)
{
    return LocalSettings::Instance().GetInt(Text(key), fallback);
}

void GamePrefs::SetBool(Korlex::String* key, bool value)
{
    LocalSettings::Instance().SetBool(Text(key), value);
}

bool GamePrefs::GetBool(Korlex::String* key, bool fallback)
{
    return LocalSettings::Instance().GetBool(Text(key), fallback);
}

GamePrefs* GamePrefs::GetInstance()
{
    static Korlex::StrongHandle shared;
    return SharedScriptObject<GamePrefs>(shared);
}
} // namespace VelmoGame::Scripting

int LuaGame_NativePlugin_LuaOk(lua_State* L)
{
    return VelmoGame::GameTools::LuaStubTrue(L);
}

int LuaGame_NativePlugin_LuaFalse(lua_State* L)
{
    return VelmoGame::GameTools::LuaStubFalse(L);
}

int LuaGame_NativePlugin_LuaEmptyText(lua_State* L)
{
    return VelmoGame::GameTools::LuaStubEmptyString(L);
}

int LuaGame_NativePlugin_LuaCall(lua_State* L)
{
    return VelmoGame::GameTools::LuaDispatch(L);
}

int LuaGame_NativePlugin_LuaCallText(lua_State* L)
{
    return VelmoGame::GameTools::LuaGetString(L);
}

int LuaGame_NativePlugin_LuaCallNumber(lua_State* L)
{
    return VelmoGame::GameTools::LuaGetFloat(L);
}

int LuaGame_LuaJson_LuaDecode(lua_State* L)
{
    return VelmoGame::JsonLua::LuaDecode(L);
}
