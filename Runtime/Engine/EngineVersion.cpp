#include "Runtime/Engine/EngineVersion.h"
#include "Runtime/Settings/BuildSettings.h"

const char* GetEngineVersionString()
{
    return kCurrentDataVersion;
}
