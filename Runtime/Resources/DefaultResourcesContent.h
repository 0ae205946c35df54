#pragma once
// The content of the default resources file, for the data writer: one live object per row of the
// built-in table, of the row's class, named after the row, stored under the row's local file id. The file
// is written as kDefaultResourcesPath (so that references from other files name it as the player asks for
// it) and saved as kDefaultResourcesFileName in the data folder:
//
//     SerializedFileWriter writer(session, kDefaultResourcesPath);
//     WriteDefaultResourcesFile(writer, "<data folder>/velmo default resources");
//
// The resource manager's container is filled with ResourceManager::AddResource (paths in lower case) before
// the manager is written into "globalgamemanagers".
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/dynamic_array.h"

struct DefaultResourceObject
{
    Object* object;
    int64_t localFileID;
};

// The id a written object had: it still names the object in the writer's session.
struct WrittenDefaultResource
{
    int64_t localFileID;
    int instanceID;
};

// Appends one new object per row whose class this build can create, in row order; a row whose class
// has no factory is left out.
void CreateDefaultResourceObjects(dynamic_array<DefaultResourceObject>& objects);
// Deletes the objects and empties the list.
void DestroyDefaultResourceObjects(dynamic_array<DefaultResourceObject>& objects);

// Adds the objects to a serialized-file writer (anything with AddObject(Object&, int64_t) and
// WriteToFile(const char*)), writes the file and deletes the objects. Returns the writer's answer. The ids
// the objects had go to written when given, so that files written later in the same session (the resource
// manager's container) can reference them. fill, when given, gives each object its content before it is
// added (the data writer's FillDefaultResourceObject).
template <class FileWriter>
bool WriteDefaultResourcesFile(FileWriter& writer, const char* filePath,
                               dynamic_array<WrittenDefaultResource>* written = nullptr,
                               void (*fill)(Object& object) = nullptr)
{
    dynamic_array<DefaultResourceObject> objects(kMemTempAlloc);
    CreateDefaultResourceObjects(objects);
    for (const DefaultResourceObject& entry : objects)
    {
        if (fill != nullptr)
            fill(*entry.object);
        writer.AddObject(*entry.object, entry.localFileID);
        if (written != nullptr)
            written->push_back(WrittenDefaultResource{entry.localFileID, entry.object->GetInstanceID()});
    }
    const bool ok = writer.WriteToFile(filePath);
    DestroyDefaultResourceObjects(objects);
    return ok;
}
