#pragma once
// What the game layer gives the Lua host: the binder lists of its generated bindings and the engine's
// liveness test (a destroyed engine object reaches scripts as nil and counts as null).
namespace VelmoGame
{
// Idempotent; main thread, after the managed runtime started.
void InstallLuaEngineServices();
} // namespace VelmoGame
