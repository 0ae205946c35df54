// Fuzz entry of shader and material objects read from bytes: the input is opened as a serialized file and
// every shader and material it lists is read (through its stored type tree, or streamed), then loaded: a
// shader reads its blob entry for the null device and builds its runtime shader from its parsed form (name
// tables, variants and their binary program data included); a material builds its sheet and is written
// back. The seeds are files of the shader data writer.
#include <cstdint>
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, 8,
        [](const RuntimeTypeRecord& type)
        { return type.IsDerivedFrom(TypeOf<Shader>()) || type.IsDerivedFrom(TypeOf<Material>()); },
        [](Object* object)
        {
            object->AwakeFromLoad(kDidLoadFromDisk);
            if (Material* material = ObjectDynamicCast<Material>(object))
            {
                (void)material->GetProperties();
                (void)material->ComputeContentHash();
            }
            Object::DeleteObject(object);
        });
    return 0;
}
