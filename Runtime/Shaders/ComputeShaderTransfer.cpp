// The stored form of a compute shader: its variants with their kernels, resources and constant buffers;
// names are texts on disk and property name ids in memory.
#include <algorithm>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// "staticvector" of "unsigned int": a count and the values; a reader keeps at most the first three.
struct ThreadGroupSizeArray
{
    std::vector<uint32_t> values;
};

template <class TransferFunction> void TransferComputeName(TransferFunction& transfer, int32_t& id, const char* name)
{
    core::string text;
    if constexpr (!TransferFunction::IsReading())
        if (id != -1)
            text = FastPropertyName::GetName(id);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            id = text.empty() ? -1 : FastPropertyName::InitId(text.c_str());
}
} // namespace

template <> struct SerializeTraits<ThreadGroupSizeArray>
{
    static const char* GetTypeString(const ThreadGroupSizeArray*) { return "staticvector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction>
    static void Transfer(ThreadGroupSizeArray& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.values, kNoTransferMetaFlags);
    }
};

#define VELMO_COMPUTE_SERIALIZE(Type)                                                                        \
    template <> struct SerializeTraits<Type>                                                                 \
    {                                                                                                        \
        static const char* GetTypeString(const Type*) { return #Type; }                                      \
        static constexpr bool kIsBasicType = false;                                                          \
        static constexpr bool kMightContainPPtr = false;                                                     \
        static constexpr size_t kMinByteSize = 4;                                                            \
        static constexpr bool kIsMemcpyable = false;                                                         \
        static constexpr bool kAcceptAnyStoredType = true;                                                   \
        template <class TransferFunction> static void Transfer(Type& data, TransferFunction& transfer);      \
    };

VELMO_COMPUTE_SERIALIZE(ComputeBufferCounter)
VELMO_COMPUTE_SERIALIZE(ComputeShaderResource)
VELMO_COMPUTE_SERIALIZE(ComputeShaderBuiltinSampler)
VELMO_COMPUTE_SERIALIZE(ComputeShaderParam)
VELMO_COMPUTE_SERIALIZE(ComputeShaderCB)
VELMO_COMPUTE_SERIALIZE(ComputeShaderKernel)
VELMO_COMPUTE_SERIALIZE(ComputeShaderVariant)

template <class TransferFunction>
void SerializeTraits<ComputeBufferCounter>::Transfer(ComputeBufferCounter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.bindpoint, "bindpoint");
    transfer.Transfer(data.offset, "offset");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderResource>::Transfer(ComputeShaderResource& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    TransferComputeName(transfer, data.generatedName, "generatedName");
    transfer.Transfer(data.bindPoint, "bindPoint");
    transfer.Transfer(data.counter, "counter");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderBuiltinSampler>::Transfer(ComputeShaderBuiltinSampler& data,
                                                            TransferFunction& transfer)
{
    transfer.Transfer(data.sampler, "sampler");
    transfer.Transfer(data.bindPoint, "bindPoint");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderParam>::Transfer(ComputeShaderParam& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    transfer.Transfer(data.type, "type");
    transfer.Transfer(data.offset, "offset");
    transfer.Transfer(data.arraySize, "arraySize");
    transfer.Transfer(data.rowCount, "rowCount");
    transfer.Transfer(data.colCount, "colCount");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderCB>::Transfer(ComputeShaderCB& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    transfer.Transfer(data.byteSize, "byteSize");
    transfer.Transfer(data.params, "params");
    transfer.Align();
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderKernel>::Transfer(ComputeShaderKernel& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    transfer.Transfer(data.cbs, "cbs");
    transfer.Align();
    transfer.Transfer(data.textures, "textures");
    transfer.Align();
    transfer.Transfer(data.builtinSamplers, "builtinSamplers");
    transfer.Align();
    transfer.Transfer(data.inBuffers, "inBuffers");
    transfer.Align();
    transfer.Transfer(data.outBuffers, "outBuffers");
    transfer.Align();
    transfer.Transfer(data.code, "code", kHideInEditorMask);
    transfer.Align();
    ThreadGroupSizeArray sizes;
    if constexpr (!TransferFunction::IsReading())
        sizes.values.assign(std::begin(data.threadGroupSize), std::end(data.threadGroupSize));
    transfer.Transfer(sizes, "threadGroupSize");
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            for (size_t i = 0; i < 3; ++i)
                data.threadGroupSize[i] = i < sizes.values.size() ? sizes.values[i] : 0u;
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderVariant>::Transfer(ComputeShaderVariant& data, TransferFunction& transfer)
{
    transfer.Transfer(data.targetRenderer, "targetRenderer");
    transfer.Transfer(data.targetLevel, "targetLevel");
    transfer.Transfer(data.kernels, "kernels");
    transfer.Align();
    transfer.Transfer(data.constantBuffers, "constantBuffers");
    transfer.Align();
    transfer.Transfer(data.resourcesResolved, "resourcesResolved");
    transfer.Align();
}

template <class TransferFunction> void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Variants, "variants");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)
