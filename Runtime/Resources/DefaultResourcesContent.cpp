#include "Runtime/Resources/DefaultResourcesContent.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Resources/BuiltinResourceTable.h"

void CreateDefaultResourceObjects(dynamic_array<DefaultResourceObject>& objects)
{
    const TypeRegistry& registry = GetTypeRegistry();
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
    {
        const RuntimeTypeRecord* type = registry.FindTypeByClassID(row.classID);
        Object* object = type != nullptr ? Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault)
                                         : nullptr;
        if (object == nullptr)
            continue;
        object->Reset();
        object->SetName(row.name);
        objects.push_back(DefaultResourceObject{object, row.localFileID});
    }
}

void DestroyDefaultResourceObjects(dynamic_array<DefaultResourceObject>& objects)
{
    for (const DefaultResourceObject& entry : objects)
        Object::DeleteObject(entry.object);
    objects.clear();
}
