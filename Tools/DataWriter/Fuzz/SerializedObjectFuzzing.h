#pragma once
// The shared body of the fuzz entries that read engine objects from a serialized file: the input is opened
// as a serialized file from memory, and every object it lists that the entry wants (at most maxObjects,
// so that one input stays fast) is read into a fresh object of its class with references read as null.
// An object that reads is corrected by its consistency check and handed to the entry, which exercises it
// and disposes of it; one that fails to read is deleted unseen. A reader must refuse broken data with a
// message and never read outside the input.
//
// The engine is the data writer's (every class the program links, no player); broken inputs are logged
// and the log goes nowhere. Header-only: each fuzz entry is its own program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"
#include "Tools/DataWriter/DataWriterCommands.h"

namespace SerializedObjectFuzzing
{
// References of a fuzzed file resolve to nothing.
class NullReferences : public TransferReferenceContext
{
  public:
    void InstanceIDToFileIdentifier(int, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
    }
    int FileIdentifierToInstanceID(int32_t, int64_t) override { return 0; }
    Object* ResolveObject(int) override { return nullptr; }
};

// Starts the data writer's engine once per process, after `setUp` (a module's own start-up, or nothing).
template <class SetUp> void InitializeOnce(SetUp setUp)
{
    static const bool sInitialized = [&]
    {
        SetConsoleOutputFile(fopen("/dev/null", "w"));
        setUp();
        InitializeDataWriterEngine();
        return true;
    }();
    (void)sInitialized;
}

inline void InitializeOnce()
{
    InitializeOnce([] {});
}

// Reads the wanted objects of the file in [data, data + size). `wanted(const RuntimeTypeRecord&)` picks the
// classes (only classes with a factory are asked); `use(Object*)` receives each object read and disposes of
// it.
template <class Wanted, class Use>
void ReadObjects(const uint8_t* data, size_t size, size_t maxObjects, Wanted wanted, Use use)
{
    SerializedFile file;
    if (file.Open(std::make_unique<MemoryFileReader>(data, size, "fuzz.assets", 256),
                  core::string("fuzz.assets")) != SerializedFile::kOpened)
        return;
    NullReferences references;
    const size_t count = file.GetObjectCount() < maxObjects ? file.GetObjectCount() : maxObjects;
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = file.GetObjectType(i);
        if (type == nullptr || type->factory == nullptr || !wanted(*type))
            continue;
        Object* object =
            Object::CreateObjectOfType(TypeOf<Object>(), type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        if (!file.ReadObject(i, *object, kSerializeForFile, &references))
        {
            Object::DeleteObject(object);
            continue;
        }
        object->CheckConsistency();
        use(object);
    }
}
} // namespace SerializedObjectFuzzing
