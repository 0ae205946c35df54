#pragma once
// The registry of native plug-in libraries. Plug-ins are linked into the program and registered
// statically (no library is opened at run time); without a registration the count is 0.
// Registration happens during start-up on the main thread; the queries read a finished list.
struct VelmoAudioEffectDefinition;

struct NativePluginRecord
{
    const char* name;
    // The library's audio effect definitions and their count (null and 0 when it has none).
    VelmoAudioEffectDefinition* const* audioEffectDefinitions;
    int audioEffectDefinitionCount;
};

// Adds a library. The record is copied; the names and definitions it points to must stay alive.
// Returns false, with a logged error, when the registry is full.
bool RegisterStaticNativePlugin(const NativePluginRecord& plugin);
int GetNativePluginCount();
// The library's definitions through out, and their count; 0 (out set to null) for an index out of
// range or a library without definitions.
int GetNativePluginAudioEffectDefinitions(int index, VelmoAudioEffectDefinition* const** out);
// Empties the registry (engine shut-down, tests).
void ClearNativePlugins();

inline constexpr int kMaxNativePlugins = 64;
inline constexpr const char kNativePluginRegistryFull[] = "Native plug-in registry is full; plug-in not registered";
