#pragma once
// The enabled switch of the engine's default logger: while it is off, VelmoEngine.Debug's Log, LogError
// and LogWarning write nothing. On at start; any thread.
namespace VelmoEngine
{
void SetDefaultLoggerEnabled(bool enabled);
bool IsDefaultLoggerEnabled();
} // namespace VelmoEngine
