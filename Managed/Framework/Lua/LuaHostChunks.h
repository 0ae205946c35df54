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

// Returns the member-write function of the type metatables: a property's setter (static on class
// tables, instance otherwise); plain tables take new keys; objects refuse unknown keys.
inline constexpr const char kMemberWrite[] = R"lua(
local rawget, rawset, getmetatable, type, error, tostring = rawget, rawset, getmetatable, type, error, tostring
local BASE, CLASS = "__parent", "__classname"
return function(t, k, v)
  local mt = getmetatable(t)
  while mt ~= nil do
    local p = rawget(mt, k)
    if p ~= nil then
      if type(p) == "table" then
        local setter = p[2]
        if setter == nil then error("property '" .. tostring(k) .. "' is read-only", 2) end
        if type(t) == "table" and rawget(t, CLASS) ~= nil then setter(v) else setter(t, v) end
        return
      end
      break
    end
    mt = rawget(mt, BASE)
  end
  if type(t) == "table" then rawset(t, k, v)
  else error("an object has no member '" .. tostring(k) .. "' to set", 2) end
end
)lua";

// Returns the member-read function: members and properties along the base links of the metatables.
inline constexpr const char kMemberRead[] = R"lua(
local rawget, getmetatable, type, error, tostring = rawget, getmetatable, type, error, tostring
local BASE, CLASS = "__parent", "__classname"
return function(t, k)
  local mt = getmetatable(t)
  while mt ~= nil do
    local v = rawget(mt, k)
    if v ~= nil then
      if type(v) == "table" then
        local getter = v[1]
        if getter == nil then error("property '" .. tostring(k) .. "' is write-only", 2) end
        if type(t) == "table" and rawget(t, CLASS) ~= nil then return getter() end
        return getter(t)
      end
      return v
    end
    mt = rawget(mt, BASE)
  end
  return nil
end
)lua";
} // namespace VelmoLua::Chunks
