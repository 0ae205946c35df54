// Fuzz entry of the serialized-file reader: the input is opened as a serialized file from memory, and
// every object it lists whose class can be made is read into a fresh object of that class (references
// read as null) and deleted. The seeds are files of the data writer (velmo-datawriter corpus <dir>).
// The reader must refuse broken files with a message and never read outside the input.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, 256, [](const RuntimeTypeRecord&) { return true; }, [](Object* object) { Object::DeleteObject(object); });
    return 0;
}
