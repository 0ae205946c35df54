#pragma once
// What the game layer gives the Lua host: the binder lists of its generated bindings and the engine's
// liveness test (a destroyed engine object reaches scripts as nil and counts as null).
class GameObject;

namespace VelmoGame
{
// Idempotent; main thread, after the managed runtime started.
void InstallLuaEngineServices();

// The frame's elapsed seconds for the host behaviour (the player's time manager installs it; none: 0).
using FrameDeltaSource = float (*)();
void SetLuaFrameDeltaSource(FrameDeltaSource source);

// Creates the main state's persistent game object "LuaHost" with its LuaHostBehaviour (which ticks the
// state and its timers each frame and closes the state when destroyed); returns the game object.
::GameObject* CreateLuaHostObject();
} // namespace VelmoGame
