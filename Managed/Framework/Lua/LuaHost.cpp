#include "Managed/Framework/Lua/LuaHost.h"
#include <string>
#include "Managed/Framework/Lua/LuaArrayBinding.h"
#include "Managed/Framework/Lua/LuaBinderLists.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaRuntimeFunctions.h"
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Exception.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
namespace
{
const Korlex::Image* gBinderImage = nullptr;
// The start-up routine still waiting for frames (Frame steps it).
std::shared_ptr<LuaHostInit>& PendingInit()
{
    static std::shared_ptr<LuaHostInit> pending;
    return pending;
}

std::unique_ptr<LuaHostState>& Main()
{
    static std::unique_ptr<LuaHostState> main;
    return main;
}
} // namespace

std::unique_ptr<LuaHostState> LuaHostState::Create()
{
    std::unique_ptr<LuaHostState> state(new LuaHostState());
    if (!state->Prepare())
        return nullptr;
    return state;
}

void LuaHostState::CheckStack()
{
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    if (top == m_LastStackTop)
        return;
    m_LastStackTop = top;
    LuaLogger::LogError(std::string("the Lua stack is not empty after start-up: its top holds a ") +
                        (top > 0 ? luaL_typename(L, top) : "nothing"));
}

LuaHostState* LuaHost::CreateMainState()
{
    std::unique_ptr<LuaHostState> state = LuaHostState::Create();
    if (state == nullptr)
        return nullptr;
    // An earlier main state is closed: nothing else owns it.
    Main() = std::move(state);
    return Main().get();
}

void LuaHost::SetBinderImage(const Korlex::Image* image)
{
    gBinderImage = image;
}

LuaHostState* LuaHost::MainState()
{
    return Main().get();
}

void LuaHost::DestroyMainState()
{
    PendingInit().reset();
    Main().reset();
}

void LuaHost::Frame(float elapsedSeconds)
{
    if (std::shared_ptr<LuaHostInit> pending = PendingInit(); pending != nullptr)
    {
        if (!pending->Step())
            PendingInit().reset();
    }
    if (LuaHostState* state = MainState(); state != nullptr && !state->IsClosed())
        state->Tick();
    LuaTimer::Update(elapsedSeconds);
}

void LuaHost::RunAllBinders(lua_State* L)
{
    auto* binders = CollectBinders(gBinderImage);
    for (int32_t i = 0; binders != nullptr && i < binders->GetLength(); ++i)
        RunBinder(static_cast<Korlex::Delegate*>(binders->Data<Korlex::Object*>()[i]), L);
}

std::shared_ptr<LuaHostInit> LuaHost::Init(Progress progress, Completion completion, uint32_t options)
{
    LuaHostState* state = MainState();
    if (state == nullptr)
        Korlex::RaiseNullReference("the main Lua state has not been created");
    lua_State* L = state->L();
    LuaRuntimeFunctions::RegisterRuntime(L);
    auto finish = [state, completion = std::move(completion), options] {
        lua_State* handle = state->L();
        LuaArrayBinding::Register(handle);
        if ((options & kOptionPreloadHook) != 0)
            qev_lua_get_preload(handle);
        if (!completion)
            Korlex::RaiseNullReference("the Lua host's completion callback is missing");
        completion();
        state->CheckStack();
    };
    auto routine = std::make_shared<LuaHostInit>(L, std::move(progress), std::move(finish));
    // A failing binder leaves nothing pending: the exception goes to the caller.
    PendingInit().reset();
    if (routine->Step())
        PendingInit() = routine;
    return routine;
}

LuaHostInit::LuaHostInit(lua_State* L, LuaHost::Progress progress, std::function<void()> finish)
    : m_L(L)
    , m_Progress(std::move(progress))
    , m_Finish(std::move(finish))
{
}

bool LuaHostInit::Step()
{
    if (m_Done)
        return false;
    if (!m_Started)
    {
        m_Started = true;
        if (m_Progress)
            m_Progress(0);
        m_Binders.Reset(CollectBinders(gBinderImage));
        auto* binders = static_cast<Korlex::Array*>(m_Binders.Get());
        m_Count = binders != nullptr ? binders->GetLength() : 0;
        if (m_Progress)
            m_Progress(2);
        m_LastReported = 2;
        m_Index = 0;
    }
    else
        ++m_Index; // the binder whose report ended the previous step
    while (m_Index < m_Count)
    {
        auto* binders = static_cast<Korlex::Array*>(m_Binders.Get());
        RunBinder(static_cast<Korlex::Delegate*>(binders->Data<Korlex::Object*>()[m_Index]), m_L);
        const float fraction = static_cast<float>(m_Index) / static_cast<float>(m_Count);
        const int32_t progress = static_cast<int32_t>(static_cast<double>(fraction) * 98.0) + 2;
        if (m_Progress && progress != m_LastReported && progress % 2 == 0)
        {
            m_LastReported = progress;
            m_Progress(progress);
            return true;
        }
        ++m_Index;
    }
    if (m_Progress)
        m_Progress(100);
    m_Done = true;
    m_Binders.Reset();
    m_Finish();
    return false;
}
} // namespace VelmoLua
