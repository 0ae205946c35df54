// Fuzz entry of compute shader objects read from bytes: the input is opened as a serialized file and every
// compute shader it lists is read (through its stored type tree, or streamed), loaded without a device, and
// its kernels looked up and given values. The seeds are files of the compute shader data writer.
#include <cstdint>
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/DataWriter/Fuzz/SerializedObjectFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedObjectFuzzing::InitializeOnce();
    SerializedObjectFuzzing::ReadObjects(
        data, size, 8,
        [](const RuntimeTypeRecord& type) { return type.IsDerivedFrom(TypeOf<ComputeShader>()); },
        [](Object* object)
        {
            ComputeShader* shader = ObjectDynamicCast<ComputeShader>(object);
            shader->AwakeFromLoad(kDidLoadFromDisk);
            for (const int32_t renderer : {11, 17, 16})
            {
                ComputeShaderVariant& variant = shader->GetCompatibleVariant(renderer, 3);
                for (const ComputeShaderKernel& kernel : variant.kernels)
                    for (const ComputeShaderCB& cb :
                         kernel.cbs.empty() ? variant.constantBuffers : std::vector<ComputeShaderCB>())
                        for (const ComputeShaderParam& param : cb.params)
                            (void)param.GetByteSize();
            }
            const float values[16] = {};
            (void)shader->SetValueParam(FastPropertyName::InitId("_Value"), sizeof(values), values);
            uint32_t x = 0, y = 0, z = 0;
            (void)shader->GetKernelThreadGroupSizes(0, x, y, z);
            Object::DeleteObject(object);
        });
    return 0;
}
