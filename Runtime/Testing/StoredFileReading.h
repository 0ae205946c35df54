#pragma once
// Test support: every object of a written serialized file read into a fresh object of its class (reset,
// read without references, checked for consistency), in file order. A class without a factory is a test
// failure and is left out. The caller deletes the objects.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

class NoStoredReferences : public TransferReferenceContext
{
  public:
    void InstanceIDToFileIdentifier(int, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0, pathID = 0;
    }
    int FileIdentifierToInstanceID(int32_t, int64_t) override { return 0; }
    Object* ResolveObject(int) override { return nullptr; }
};

inline std::vector<Object*> ReadEveryStoredObject(const std::string& path)
{
    std::vector<Object*> objects;
    SerializedFile file;
    EXPECT_EQ(SerializedFile::kOpened, file.OpenFile(core::string(path.c_str())));
    NoStoredReferences references;
    for (size_t i = 0; i < file.GetObjectCount(); ++i)
    {
        const RuntimeTypeRecord* type = file.GetObjectType(i);
        Object* object = Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
        {
            ADD_FAILURE() << "no factory for class " << file.GetClassID(i);
            continue;
        }
        object->Reset();
        EXPECT_TRUE(file.ReadObject(i, *object, kSerializeForFile, &references)) << type->className;
        object->CheckConsistency();
        objects.push_back(object);
    }
    return objects;
}
