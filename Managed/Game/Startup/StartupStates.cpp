#include "Managed/Game/Startup/StartupStates.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"

namespace VelmoGame
{
namespace
{
// A Lua result as a 32-bit integer: numbers (integer or float, cut toward zero), else 0.
int32_t ResultAsInt(Korlex::Object* value)
{
    if (value == nullptr)
        return 0;
    const Korlex::Class* klass = value->GetClass();
    if (klass == &Korlex::gInt64Class)
        return static_cast<int32_t>(Korlex::Unbox<int64_t>(value));
    if (klass == &Korlex::gInt32Class)
        return Korlex::Unbox<int32_t>(value);
    if (klass == &Korlex::gDoubleClass)
        return static_cast<int32_t>(Korlex::Unbox<double>(value));
    return 0;
}
} // namespace

void StartupState::Update()
{
    GameStateMachine::Instance().ChangeState(7);
}

void EnterGameState::Enter()
{
    VelmoLua::LuaLogger::Log(Contract::Messages::kEnterGame);
    NativeEventQueue::Instance().PostToNative({{Contract::Native::kPostKey, "enterGame"}});
    m_Step = 0;
    m_Progress = 0.0f;
}

void EnterGameState::Update()
{
    LuaManager& lua = LuaManager::Instance();
    switch (m_Step)
    {
    case 0:
        m_Progress = 1.0f;
        if (lua.HostReady())
        {
            lua.StartMain();
            m_Step = 1;
        }
        break;
    case 1:
        if (lua.MainLoaded())
        {
            lua.CallFunction(Contract::Lua::kPreloadFunction);
            m_Step = 2;
        }
        break;
    case 2:
    {
        Korlex::Object* total = nullptr;
        lua.CallFunctionWithResult(Contract::Lua::kPreloadTotalFunction, total);
        m_Total = ResultAsInt(total);
        m_Progress = 20.0f;
        m_Step = 3;
        break;
    }
    case 3:
    {
        Korlex::Object* loaded = nullptr;
        lua.CallFunctionWithResult(Contract::Lua::kPreloadLoadedFunction, loaded);
        const int32_t count = ResultAsInt(loaded);
        // Nothing to preload shows as done.
        m_Progress =
            m_Total > 0 ? static_cast<float>(count) * 80.0f / static_cast<float>(m_Total) + 20.0f : 100.0f;
        if (count >= m_Total)
            m_Step = 4;
        break;
    }
    default:
        GameStateMachine::Instance().ChangeState(8);
        break;
    }
}
} // namespace VelmoGame
