#pragma once
// The content of the default resources file, for the data writer: one live object per row of the
// built-in table, of the row's class, named after the row. The writer stores each under the row's local
// file id in a file written as kDefaultResourcesPath (so that references from other files name it as the
// player asks for it) and saved as kDefaultResourcesFileName in the data folder:
//
//     dynamic_array<DefaultResourceObject> objects(kMemTempAlloc);
//     CreateDefaultResourceObjects(objects);
//     SerializedFileWriter writer(session, kDefaultResourcesPath);
//     for (const DefaultResourceObject& entry : objects)
//         writer.AddObject(*entry.object, entry.localFileID);
//     writer.WriteToFile(<data folder>/kDefaultResourcesFileName);
//     DestroyDefaultResourceObjects(objects);
//
// The resource manager's container is filled with ResourceManager::AddResource.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class Object;

struct DefaultResourceObject
{
    Object* object;
    int64_t localFileID;
};

// Appends one new object per row whose class this build can create, in row order; a row whose class
// has no factory is left out.
void CreateDefaultResourceObjects(dynamic_array<DefaultResourceObject>& objects);
// Deletes the objects and empties the list.
void DestroyDefaultResourceObjects(dynamic_array<DefaultResourceObject>& objects);
