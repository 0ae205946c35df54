#pragma once
// The host's fixed Lua sources, run by every new state (text chunks, loaded through qev_lua_loadbuffer).
namespace VelmoLua::Chunks
{
// Makes the standard loaders text-only, and returns the wrapper factory: given a binding C function (true, results... | false, message), a Lua
// function that returns the results or raises the message as a Lua error.
inline constexpr const char kBootstrap[] = R"lua(
local error = error
-- Scripts load text only: precompiled chunks are refused by every loader scripts can reach.
local load, loadfile = load, loadfile
_G.load = function(chunk, name, mode, env) return load(chunk, name, "t", env) end
_G.loadfile = function(file, mode, env) return loadfile(file, "t", env) end
_G.dofile = function(file)
  local f = assert(loadfile(file, "t"))
  return f()
end
local function finish(ok, ...)
  if ok then return ... end
  error((...), 0)
end
return function(f)
  return function(...) return finish(f(...)) end
end
)lua";

} // namespace VelmoLua::Chunks
