// The launcher's and the web fetches' members for scripts.
#include <string>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Net/WebFetch.h"
#include "Managed/Game/Startup/GameLauncher.h"
#include "Managed/Game/Web/WebRequestObjects.h"
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/String.h"

namespace
{
using B = VelmoLua::LuaBindingBase;

// A script's callback kept alive until the fetch calls it: called with one text.
VelmoGame::WebFetch::TextCallback TextCallbackAt(lua_State* L, int index)
{
    Korlex::Object* function = B::CheckVar(L, index);
    if (function == nullptr || !Korlex::IsInstanceOf(function, VelmoLua::LuaFunctionRef::StaticClass()))
        B::Fail("argument %d must be a function", index);
    Korlex::StrongHandle kept(function);
    return [kept](const std::string& text)
    {
        auto* callback = static_cast<VelmoLua::LuaFunctionRef*>(kept.Get());
        Korlex::Object* arguments[] = {Korlex::NewStringFromUtf8(text)};
        if (callback != nullptr)
            callback->Call(arguments, 1);
    };
}

std::string UrlAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* url = luaL_checklstring(L, index, &length);
    return std::string(url, length);
}
} // namespace

namespace VelmoGame::Scripting
{
bool WebFetch::OpenUrl(Korlex::String* url)
{
    return url != nullptr && VelmoGame::WebFetch::OpenUrl(Korlex::ToUtf8(url));
}

void GameLauncher::Launch()
{
    VelmoGame::GameLauncher::Instance().Launch();
}

void GameLauncher::Update()
{
    VelmoGame::GameLauncher::Instance().Update();
}

void GameLauncher::Shutdown()
{
    VelmoGame::GameLauncher::Instance().Shutdown();
}

void GameLauncher::OnPause(bool paused)
{
    VelmoGame::GameLauncher::Instance().OnPause(paused);
}

void GameLauncher::OnFocus(bool focused)
{
    VelmoGame::GameLauncher::Instance().OnFocus(focused);
}

void GameLauncher::OnQuit()
{
    VelmoGame::GameLauncher::Instance().OnQuit();
}

bool GameLauncher::IsAppVersionChanged()
{
    return VelmoGame::GameLauncher::IsAppVersionChanged();
}
} // namespace VelmoGame::Scripting

// WebFetch.StartGetText(url, onText, onError)
int LuaGame_WebFetch_StartGetText(lua_State* L)
{
    return B::Guard(L,
                    [L]() -> int
                    {
                        VelmoGame::WebFetch::StartGetText(UrlAt(L, 1), TextCallbackAt(L, 2),
                                                          TextCallbackAt(L, 3));
                        return B::ReturnOk(L);
                    });
}

// WebFetch.StartPostText(url, form, onText, onError): the form is a WwwForm (nil: an empty one).
int LuaGame_WebFetch_StartPostText(lua_State* L)
{
    return B::Guard(
        L,
        [L]() -> int
        {
            VelmoWeb::WwwForm form;
            if (!lua_isnoneornil(L, 2))
            {
                Korlex::Object* object = B::CheckVar(L, 2);
                if (object == nullptr || !Korlex::IsInstanceOf(object, VelmoEngine::WwwForm::StaticClass()))
                    B::Fail("argument 2 must be a WwwForm");
                form = VelmoGame::WebRequestObjects::FormOf(static_cast<VelmoEngine::WwwForm*>(object));
            }
            VelmoGame::WebFetch::StartPostText(UrlAt(L, 1), form, TextCallbackAt(L, 3), TextCallbackAt(L, 4));
            return B::ReturnOk(L);
        });
}
