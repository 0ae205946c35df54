#pragma once
// Start-up's path remaps of the built-in resources: the persistent manager opens the paths that the
// built-in table and the extra built-in resources are asked for as the files of the data folder.

class PathNamePersistentManager;

// "library/velmo default resources" -> "<dataPath>/velmo default resources";
// "Resources/velmo_builtin_extra" -> "<dataPath>/Resources/velmo_builtin_extra".
void RemapDefaultResourcesPaths(PathNamePersistentManager& manager, const char* dataPath);
