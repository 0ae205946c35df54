#include "Runtime/Engine/NativePlugins.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
NativePluginRecord gPlugins[kMaxNativePlugins];
int gPluginCount = 0;
} // namespace

bool RegisterStaticNativePlugin(const NativePluginRecord& plugin)
{
    if (gPluginCount >= kMaxNativePlugins)
    {
        ErrorString(kNativePluginRegistryFull);
        return false;
    }
    gPlugins[gPluginCount++] = plugin;
    return true;
}

int GetNativePluginCount()
{
    return gPluginCount;
}

int GetNativePluginAudioEffectDefinitions(int index, VelmoAudioEffectDefinition* const** out)
{
    const bool valid = index >= 0 && index < gPluginCount && gPlugins[index].audioEffectDefinitions != nullptr &&
                       gPlugins[index].audioEffectDefinitionCount > 0;
    if (out != nullptr)
        *out = valid ? gPlugins[index].audioEffectDefinitions : nullptr;
    return valid ? gPlugins[index].audioEffectDefinitionCount : 0;
}

void ClearNativePlugins()
{
    gPluginCount = 0;
}
