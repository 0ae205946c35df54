#include "Runtime/Resources/DefaultResourcesPaths.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Resources/ResourceMessages.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

void RemapDefaultResourcesPaths(PathNamePersistentManager& manager, const char* dataPath)
{
    const core::string folder(dataPath != nullptr ? dataPath : "", kMemTempAlloc);
    manager.RemapPath(kDefaultResourcesRemapKey, AppendPathName(folder, kDefaultResourcesFileName).c_str());
    manager.RemapPath(kBuiltinExtraResourcesPath, AppendPathName(folder, kBuiltinExtraResourcesPath).c_str());
}
