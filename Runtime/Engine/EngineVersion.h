#pragma once
// The engine's version: a build constant, printed when the engine graphics initialise and answered to
// scripts and reports.
inline constexpr const char kEngineVersionString[] = "2026.1.0v1";

inline const char* GetEngineVersionString()
{
    return kEngineVersionString;
}
