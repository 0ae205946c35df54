// Fuzz entry of the serialized-file reader: the input is opened as a serialized file from memory, and
// every object it lists whose class can be made is read into a fresh object of that class (references
// read as null) and deleted. The seeds are files of the data writer (velmo-datawriter corpus <dir>).
// The reader must refuse broken files with a message and never read outside the input.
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

namespace
{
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

// Inputs list at most this many objects worth reading, so that one input stays fast.
const size_t kMaxObjectsRead = 256;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sInitialized = [] {
        // Broken inputs are logged; the log goes nowhere here.
        SetConsoleOutputFile(fopen("/dev/null", "w"));
        InitializeDataWriterEngine();
        return true;
    }();
    (void)sInitialized;

    SerializedFile file;
    if (file.Open(std::make_unique<MemoryFileReader>(data, size, "fuzz.assets", 256), core::string("fuzz.assets")) !=
        SerializedFile::kOpened)
        return 0;
    NullReferences references;
    const size_t count = file.GetObjectCount() < kMaxObjectsRead ? file.GetObjectCount() : kMaxObjectsRead;
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeRecord* type = file.GetObjectType(i);
        if (type == nullptr || type->factory == nullptr)
            continue;
        Object* object = Object::CreateObjectOfType(TypeOf<Object>(), type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        file.ReadObject(i, *object, kSerializeForFile, &references);
        Object::DeleteObject(object);
    }
    return 0;
}
