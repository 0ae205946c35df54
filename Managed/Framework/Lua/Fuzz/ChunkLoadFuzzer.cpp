// Fuzz entry point of chunk loading: the input as a script run by a prepared state (byte-order mark
// handling, the text-only loader, the host's globals), with an instruction budget so that loops end.
// Only syntax and runtime errors may come out, as managed exceptions or a failed run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include "Managed/Framework/Lua/Fuzz/LuaFuzzSupport.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Exception.h"

namespace
{
void Budget(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction budget spent");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartLuaHostForFuzzing();
    static std::unique_ptr<VelmoLua::LuaState> state = [] {
        auto made = VelmoLua::LuaState::Create();
        lua_State* L = made->L();
        // Nothing a script could use to leave the sandbox or exhaust the machine.
        luaL_dostring(L, "os = nil io = nil string.rep = nil package.loadlib = nil collectgarbage = nil "
                         "print = function() end printError = print printWarning = print");
        made->SetOnError([](const std::string&) {});
        return made;
    }();
    lua_State* L = state->L();
    lua_sethook(L, &Budget, LUA_MASKCOUNT, 200000);
    Korlex::Exception* failure = Korlex::CatchManaged([&] {
        state->DoString(std::string_view(reinterpret_cast<const char*>(data), size));
    });
    (void)failure;
    lua_sethook(L, nullptr, 0, 0);
    if (lua_gettop(L) != 0)
        abort();
    state->Tick();
    return 0;
}
