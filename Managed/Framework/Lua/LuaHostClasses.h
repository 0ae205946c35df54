#pragma once
// The host's own managed classes (references, the byte buffer) in their image, "VelmoFramework.dll".
namespace VelmoLua
{
// Idempotent; main thread.
void RegisterLuaHostClasses();
} // namespace VelmoLua
