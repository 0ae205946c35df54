// Command buffers: the stream, the side lists, and the recording operations.
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/GPUFencePool.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace records = RenderCommandRecords;

// ---- Stream

CommandStream::CommandStream(MemLabelId label) : m_Label(label)
{
    Reserve(kCommandStreamInitialCapacity);
}

CommandStream::~CommandStream()
{
    VELMO_FREE(m_Label, m_Data);
}

void CommandStream::Reserve(uint32_t capacity)
{
    uint8_t* data = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(m_Label, capacity, 64));
    if (m_Data != nullptr)
    {
        std::memcpy(data, m_Data, m_Size);
        VELMO_FREE(m_Label, m_Data);
    }
    m_Data = data;
    m_Capacity = capacity;
}

void CommandStream::CopyFrom(const CommandStream& other)
{
    m_Size = 0;
    if (other.m_Size > m_Capacity)
        Reserve(other.m_Capacity);
    std::memcpy(m_Data, other.m_Data, other.m_Size);
    m_Size = other.m_Size;
}

uint32_t CommandStream::Append(const void* data, uint32_t size, uint32_t align)
{
    const uint32_t offset = (m_Size + align - 1) / align * align;
    const uint32_t end = offset + size;
    if (end > m_Capacity)
        Reserve(m_Capacity + std::max(m_GrowthStep, end - offset));
    // Alignment gaps are zero so that equal recordings give equal bytes.
    std::memset(m_Data + m_Size, 0, offset - m_Size);
    if (size != 0)
        std::memcpy(m_Data + offset, data, size);
    m_Size = end;
    return offset;
}

// ---- Buffer object

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label)
    : m_Label(label), m_Stream(label), m_PropertySheets(label), m_ResolvedMaterialData(label),
      m_TempRTs(label), m_DrawEntries(label), m_NodeIndices(label), m_TextureIDs(label), m_Textures(label),
      m_MaterialIDs(label), m_Materials(label), m_ResolvedShaders(label), m_RenderTextureIDs(label),
      m_RenderTextures(label), m_Name(kUnnamedCommandBuffer), m_Fences(label), m_ComputeBuffers(label)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseExecutionState();
    Clear();
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = m_Label;
    VELMO_DELETE(this, label);
}

void RenderingCommandBuffer::ReleaseReferences()
{
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        sheet->Release();
    m_PropertySheets.clear();
    if (!m_Fences.empty())
    {
        GPUFencePool* pool = GetGPUFencePool();
        GfxDevice* device = GetUncheckedGfxDevice();
        for (GPUFenceRecord* fence : m_Fences)
        {
            if (pool != nullptr && device != nullptr)
                pool->ReleaseRecord(*device, fence);
            else
                fence->refCount.fetch_sub(1);
        }
        m_Fences.clear();
    }
    for (ComputeBuffer* buffer : m_ComputeBuffers)
        buffer->Release();
    m_ComputeBuffers.clear();
}

void RenderingCommandBuffer::Clear()
{
    m_Stream.Clear();
    m_DrawEntries.clear();
    ReleaseReferences();
    m_TextureIDs.clear();
    m_Textures.clear();
    m_MaterialIDs.clear();
    m_Materials.clear();
    m_RenderTextureIDs.clear();
    m_RenderTextures.clear();
}

RenderingCommandBuffer* RenderingCommandBuffer::Copy() const
{
    RenderingCommandBuffer* copy = VELMO_NEW(RenderingCommandBuffer, m_Label)(m_Label);
    copy->m_Stream.CopyFrom(m_Stream);
    copy->m_PropertySheets = m_PropertySheets;
    for (ShaderPropertySheet* sheet : copy->m_PropertySheets)
        sheet->Retain();
    // The temporary textures stay with this buffer's execution state: a copy that listed them too would
    // return them to the pool a second time.
    copy->m_DrawEntries = m_DrawEntries;
    copy->m_TextureIDs = m_TextureIDs;
    copy->m_MaterialIDs = m_MaterialIDs;
    copy->m_RenderTextureIDs = m_RenderTextureIDs;
    copy->m_Name = m_Name;
    copy->m_Fences = m_Fences;
    for (GPUFenceRecord* fence : copy->m_Fences)
        fence->refCount.fetch_add(1);
    copy->m_ComputeBuffers = m_ComputeBuffers;
    for (ComputeBuffer* buffer : copy->m_ComputeBuffers)
        buffer->Retain();
    return copy;
}

// ---- Side lists

void RenderingCommandBuffer::AppendCommandId(RenderCommandType id)
{
    const int32_t command = id;
    m_Stream.AppendValue(command);
}

uint32_t RenderingCommandBuffer::AddTexture(int32_t instanceID)
{
    m_TextureIDs.push_back(instanceID);
    return static_cast<uint32_t>(m_TextureIDs.size() - 1);
}

uint32_t RenderingCommandBuffer::AddRenderTexture(int32_t instanceID)
{
    m_RenderTextureIDs.push_back(instanceID);
    return static_cast<uint32_t>(m_RenderTextureIDs.size() - 1);
}

uint32_t RenderingCommandBuffer::AddMaterial(Material* material)
{
    m_MaterialIDs.push_back(material != nullptr ? material->GetInstanceID() : 0);
    return static_cast<uint32_t>(m_MaterialIDs.size() - 1);
}

int32_t RenderingCommandBuffer::AddSheetCopy(const ShaderPropertySheet* properties)
{
    if (properties == nullptr)
        return -1;
    ShaderPropertySheet* sheet = VELMO_NEW(ShaderPropertySheet, m_Label)(m_Label, *properties);
    m_PropertySheets.push_back(sheet);
    return static_cast<int32_t>(m_PropertySheets.size() - 1);
}

uint32_t RenderingCommandBuffer::AddDrawEntry(int32_t rendererID, int32_t meshID, uint32_t materialIndex,
                                              uint32_t flags)
{
    m_DrawEntries.push_back(CommandDrawEntry{rendererID, meshID, materialIndex, flags});
    return static_cast<uint32_t>(m_DrawEntries.size() - 1);
}

RecordedIdentifier RenderingCommandBuffer::RecordTexture(const RenderTargetIdentifier& identifier)
{
    return RecordedIdentifier{AddTexture(identifier.instanceID), identifier.type, identifier.nameID};
}

RecordedIdentifier RenderingCommandBuffer::RecordRenderTexture(const RenderTargetIdentifier& identifier)
{
    return RecordedIdentifier{AddRenderTexture(identifier.instanceID), identifier.type, identifier.nameID};
}

void RenderingCommandBuffer::AddComputeBufferReference(ComputeBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->Retain();
    m_ComputeBuffers.push_back(buffer);
}

void RenderingCommandBuffer::AddFenceReference(GPUFenceRecord* fence)
{
    fence->refCount.fetch_add(1);
    m_Fences.push_back(fence);
}

namespace
{
void CopyRecordMatrix(float out[16], const Matrix4x4f& matrix)
{
    std::memcpy(out, matrix.GetPtr(), 64);
}
int32_t RecordedInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
uint32_t RecordedBufferHandle(const ComputeBuffer* buffer)
{
    return buffer != nullptr ? buffer->GetBufferID() : 0;
}
} // namespace

// ---- Draws

void RenderingCommandBuffer::DrawRenderer(int32_t rendererInstanceID, Material* material, int subMeshIndex,
                                          int shaderPass)
{
    records::DrawRenderer record{};
    record.materialIndex = AddMaterial(material);
    record.entryIndex = AddDrawEntry(rendererInstanceID, 0, record.materialIndex, 0);
    record.subMeshIndex = static_cast<int16_t>(subMeshIndex);
    record.shaderPass = static_cast<int16_t>(shaderPass);
    AppendCommand(kRenderCommandDrawRenderer, record);
}

void RenderingCommandBuffer::DrawMesh(int32_t meshInstanceID, const Matrix4x4f& matrix, Material* material,
                                      int subMeshIndex, int shaderPass, const ShaderPropertySheet* properties)
{
    records::DrawMesh record{};
    CopyRecordMatrix(record.matrix, matrix);
    record.sheetIndex = AddSheetCopy(properties);
    record.materialIndex = AddMaterial(material);
    record.entryIndex = AddDrawEntry(0, meshInstanceID, record.materialIndex, 0);
    record.subMeshIndex = static_cast<int16_t>(subMeshIndex);
    record.shaderPass = static_cast<int16_t>(shaderPass);
    AppendCommand(kRenderCommandDrawMesh, record);
}

void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, Material* material, int shaderPass,
                                            int topology, int vertexCount, int instanceCount,
                                            const ShaderPropertySheet* properties)
{
    records::DrawProcedural record{};
    CopyRecordMatrix(record.matrix, matrix);
    record.sheetIndex = AddSheetCopy(properties);
    record.materialIndex = AddMaterial(material);
    record.shaderPass = shaderPass;
    record.topology = topology;
    record.vertexCount = vertexCount;
    record.instanceCount = instanceCount;
    AppendCommand(kRenderCommandDrawProcedural, record);
}

void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, Material* material,
                                                    int shaderPass, int topology, ComputeBuffer* arguments,
                                                    int argumentsOffset,
                                                    const ShaderPropertySheet* properties)
{
    records::DrawProceduralIndirect record{};
    CopyRecordMatrix(record.matrix, matrix);
    record.sheetIndex = AddSheetCopy(properties);
    record.materialIndex = AddMaterial(material);
    record.shaderPass = shaderPass;
    record.topology = topology;
    record.argumentsHandle = RecordedBufferHandle(arguments);
    record.argumentsOffset = argumentsOffset;
    AppendCommand(kRenderCommandDrawProceduralIndirect, record);
}

void RenderingCommandBuffer::DrawMeshInstanced(int32_t meshInstanceID, int subMeshIndex, Material* material,
                                               int shaderPass, const Matrix4x4f* matrices, int count,
                                               const ShaderPropertySheet* properties)
{
    // Always a sheet of its own: the block's properties and the instances' matrices.
    ShaderPropertySheet* sheet = VELMO_NEW(ShaderPropertySheet, m_Label)(m_Label);
    const int matrixCount = std::max(0, count);
    sheet->ReserveProperties((properties != nullptr ? properties->GetPropertyCount() : 0) + 1);
    sheet->ReserveValueBytes(
        static_cast<int>((properties != nullptr ? properties->GetValues().size() : 0) + 64u * matrixCount));
    if (properties != nullptr)
        sheet->CopyFrom(*properties);
    sheet->SetArrayProperty(FastPropertyName("velmo_ObjectToWorldArray"), kShaderPropMatrix,
                            matrices != nullptr ? matrices->GetPtr() : nullptr,
                            matrices != nullptr ? matrixCount : 0);
    m_PropertySheets.push_back(sheet);

    records::DrawMeshInstanced record{};
    record.sheetIndex = static_cast<int32_t>(m_PropertySheets.size() - 1);
    record.materialIndex = AddMaterial(material);
    record.entryIndex = AddDrawEntry(0, meshInstanceID, record.materialIndex, 1);
    record.subMeshIndex = static_cast<int16_t>(subMeshIndex);
    record.shaderPass = static_cast<int16_t>(shaderPass);
    AppendCommand(kRenderCommandDrawMeshInstanced, record);
}

void RenderingCommandBuffer::DrawMeshInstancedIndirect(int32_t meshInstanceID, int subMeshIndex,
                                                       Material* material, int shaderPass,
                                                       ComputeBuffer* arguments, int argumentsOffset,
                                                       const ShaderPropertySheet* properties)
{
    records::DrawMeshInstancedIndirect record{};
    record.sheetIndex = AddSheetCopy(properties);
    record.materialIndex = AddMaterial(material);
    record.entryIndex = AddDrawEntry(0, meshInstanceID, record.materialIndex, 0);
    record.subMeshIndex = static_cast<int16_t>(subMeshIndex);
    record.shaderPass = static_cast<int16_t>(shaderPass);
    record.argumentsHandle = RecordedBufferHandle(arguments);
    record.argumentsOffset = argumentsOffset;
    AppendCommand(kRenderCommandDrawMeshInstancedIndirect, record);
}

// ---- Compute

void RenderingCommandBuffer::SetComputeValueParam(ComputeShader* shader, int32_t nameID, const void* data,
                                                  uint32_t byteCount)
{
    records::SetComputeValueParam record{RecordedInstanceID(shader), nameID, data != nullptr ? byteCount : 0u};
    AppendCommand(kRenderCommandSetComputeValueParam, record);
    m_Stream.Append(data, record.byteCount, 1);
}

void RenderingCommandBuffer::SetComputeTextureParam(ComputeShader* shader, int kernelIndex, int32_t nameID,
                                                    const RenderTargetIdentifier& texture)
{
    records::SetComputeTextureParam record{RecordedInstanceID(shader), kernelIndex,  nameID,
                                           texture.instanceID,   texture.type, texture.nameID};
    AppendCommand(kRenderCommandSetComputeTextureParam, record);
}

void RenderingCommandBuffer::SetComputeBufferParam(ComputeShader* shader, int kernelIndex, int32_t nameID,
                                                   ComputeBuffer* buffer)
{
    records::SetComputeBufferParam record{RecordedInstanceID(shader), kernelIndex, nameID, RecordedBufferHandle(buffer)};
    AppendCommand(kRenderCommandSetComputeBufferParam, record);
}

void RenderingCommandBuffer::DispatchCompute(ComputeShader* shader, int kernelIndex, uint32_t groupsX,
                                             uint32_t groupsY, uint32_t groupsZ)
{
    records::DispatchCompute record{RecordedInstanceID(shader), kernelIndex, groupsX, groupsY, groupsZ, 0, 0};
    AppendCommand(kRenderCommandDispatchCompute, record);
}

void RenderingCommandBuffer::DispatchComputeIndirect(ComputeShader* shader, int kernelIndex,
                                                     ComputeBuffer* arguments, uint32_t argumentsOffset)
{
    records::DispatchCompute record{RecordedInstanceID(shader), kernelIndex,    0, 0, 0,
                                    RecordedBufferHandle(arguments),  argumentsOffset};
    AppendCommand(kRenderCommandDispatchCompute, record);
}

void RenderingCommandBuffer::CopyCounterValue(ComputeBuffer* source, ComputeBuffer* destination,
                                              uint32_t destinationOffset)
{
    AddComputeBufferReference(source);
    AddComputeBufferReference(destination);
    records::CopyCounterValue record{source, destination, destinationOffset};
    AppendCommand(kRenderCommandCopyCounterValue, record);
}

// ---- Targets

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, int mipLevel,
                                             int cubemapFace, int depthSlice)
{
    records::SetRenderTargetSingle record{RecordRenderTexture(target), mipLevel, cubemapFace, depthSlice};
    AppendCommand(kRenderCommandSetRenderTargetSingle, record);
}

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& color,
                                             const RenderTargetIdentifier& depth, int mipLevel,
                                             int cubemapFace, int depthSlice)
{
    SetRenderTargetMultiple(1, &color, depth, mipLevel, cubemapFace, depthSlice);
}

bool RenderingCommandBuffer::SetRenderTargetMultiple(int colorCount, const RenderTargetIdentifier* colors,
                                                     const RenderTargetIdentifier& depth, int mipLevel,
                                                     int cubemapFace, int depthSlice)
{
    if (colorCount < 1 || colorCount > 8 || colors == nullptr)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return false;
    }
    records::SetRenderTargetMultiple record{};
    record.colorCount = colorCount;
    std::fill(std::begin(record.colorNameIDs), std::end(record.colorNameIDs), -1);
    for (int i = 0; i < colorCount; ++i)
    {
        record.colorIndices[i] = AddRenderTexture(colors[i].instanceID);
        record.colorTypes[i] = colors[i].type;
        record.colorNameIDs[i] = colors[i].nameID;
    }
    record.depth = RecordRenderTexture(depth);
    record.mipLevel = mipLevel;
    record.cubemapFace = cubemapFace;
    record.depthSlice = depthSlice;
    AppendCommand(kRenderCommandSetRenderTargetMultiple, record);
    return true;
}

void RenderingCommandBuffer::SetRandomWriteTarget(int slot, const RenderTargetIdentifier& texture)
{
    records::SetRandomWriteTargetTexture record{slot, RecordRenderTexture(texture)};
    AppendCommand(kRenderCommandSetRandomWriteTargetTexture, record);
}

void RenderingCommandBuffer::SetRandomWriteTarget(int slot, ComputeBuffer* buffer, bool preserveCounterValue)
{
    AddComputeBufferReference(buffer);
    records::SetRandomWriteTargetBuffer record{};
    record.slot = static_cast<uint32_t>(slot);
    record.preserveCounterValue = preserveCounterValue ? 1 : 0;
    record.buffer = buffer;
    AppendCommand(kRenderCommandSetRandomWriteTargetBuffer, record);
}

void RenderingCommandBuffer::ClearRandomWriteTargets()
{
    AppendCommandId(kRenderCommandClearRandomWriteTargets);
}

void RenderingCommandBuffer::SetViewport(float x, float y, float width, float height)
{
    const float x0 = std::floor(x + 0.5f);
    const float y0 = std::floor(y + 0.5f);
    const float right = x + width + 0.5f;
    const float top = y + height + 0.5f;
    const uint32_t x1 = right > 0.0f ? static_cast<uint32_t>(right) : 0u;
    const uint32_t y1 = top > 0.0f ? static_cast<uint32_t>(top) : 0u;
    records::SetViewport record{static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                static_cast<int32_t>(x1) - static_cast<int32_t>(x0),
                                static_cast<int32_t>(y1) - static_cast<int32_t>(y0)};
    AppendCommand(kRenderCommandSetViewport, record);
}

void RenderingCommandBuffer::CopyTexture(const RenderTargetIdentifier& source, int sourceElement,
                                         int sourceMip, int sourceX, int sourceY, int sourceWidth,
                                         int sourceHeight, const RenderTargetIdentifier& destination,
                                         int destinationElement, int destinationMip, int destinationX,
                                         int destinationY, int mode)
{
    records::CopyTexture record{};
    record.source = RecordTexture(source);
    record.sourceElement = sourceElement;
    record.sourceMip = sourceMip;
    record.sourceX = sourceX;
    record.sourceY = sourceY;
    record.sourceWidth = sourceWidth;
    record.sourceHeight = sourceHeight;
    record.destination = RecordTexture(destination);
    record.destinationElement = destinationElement;
    record.destinationMip = destinationMip;
    record.destinationX = destinationX;
    record.destinationY = destinationY;
    record.mode = mode;
    AppendCommand(kRenderCommandCopyTexture, record);
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source,
                                  const RenderTargetIdentifier& destination, Material* material,
                                  int shaderPass, const float scale[2], const float offset[2])
{
    records::Blit record{};
    record.source = RecordTexture(source);
    record.destination = RecordRenderTexture(destination);
    record.materialIndex = AddMaterial(material);
    record.shaderPass = static_cast<int16_t>(shaderPass);
    record.scale[0] = scale != nullptr ? scale[0] : 1.0f;
    record.scale[1] = scale != nullptr ? scale[1] : 1.0f;
    record.offset[0] = offset != nullptr ? offset[0] : 0.0f;
    record.offset[1] = offset != nullptr ? offset[1] : 0.0f;
    AppendCommand(kRenderCommandBlit, record);
}

void RenderingCommandBuffer::Blit(Texture* source, const RenderTargetIdentifier& destination,
                                  Material* material, int shaderPass)
{
    Blit(RenderTargetIdentifier{kBuiltinRTBindableTexture, -1, RecordedInstanceID(source)}, destination, material,
         shaderPass);
}

void RenderingCommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const ColorRGBAf& color,
                                               float depth)
{
    records::ClearRenderTarget record{};
    record.color[0] = color.r;
    record.color[1] = color.g;
    record.color[2] = color.b;
    record.color[3] = color.a;
    record.clearFlags = (clearColor ? 1 : 0) | (clearDepth ? 6 : 0);
    record.depth = depth;
    record.stencil = 0;
    AppendCommand(kRenderCommandClearRenderTarget, record);
}

// ---- Temporary render textures

namespace
{
RenderTextureDescriptor TemporaryDescriptorFromArguments(int width, int height, int slices, int dimension, int depthBits,
                                           int colorFormat, int readWrite, int antiAliasing, bool randomWrite,
                                           int memoryless, bool dynamicScale)
{
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    desc.msaaSamples = antiAliasing;
    desc.volumeDepth = slices;
    desc.bindMS = 0;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthBits <= 0 ? 0 : depthBits <= 16 ? 1 : 2;
    desc.dimension = dimension;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    desc.flags =
        0x82u | (readWrite != 1 ? 0x04u : 0u) | (randomWrite ? 0x10u : 0u) | (dynamicScale ? 0x400u : 0u);
    desc.memorylessMode = memoryless;
    return desc;
}
} // namespace

void RenderingCommandBuffer::GetTemporaryRT(int32_t nameID, int width, int height, int depthBits,
                                            int filterMode, int colorFormat, int readWrite, int antiAliasing,
                                            bool randomWrite, int memoryless, bool dynamicScale)
{
    records::GetTemporaryRT record{};
    record.nameID = nameID;
    record.desc = TemporaryDescriptorFromArguments(width, height, 1, 2, depthBits, colorFormat, readWrite, antiAliasing,
                                     randomWrite, memoryless, dynamicScale);
    record.filterMode = filterMode;
    record.fromArguments = 1;
    AppendCommand(kRenderCommandGetTemporaryRT, record);
}

void RenderingCommandBuffer::GetTemporaryRTArray(int32_t nameID, int width, int height, int slices,
                                                 int depthBits, int filterMode, int colorFormat,
                                                 int readWrite, int antiAliasing, bool randomWrite,
                                                 bool dynamicScale)
{
    records::GetTemporaryRT record{};
    record.nameID = nameID;
    record.desc = TemporaryDescriptorFromArguments(width, height, slices, 5, depthBits, colorFormat, readWrite,
                                     antiAliasing, randomWrite, 0, dynamicScale);
    record.filterMode = filterMode;
    record.fromArguments = 1;
    AppendCommand(kRenderCommandGetTemporaryRT, record);
}

void RenderingCommandBuffer::GetTemporaryRT(int32_t nameID, const RenderTextureDescriptor& desc,
                                            int filterMode)
{
    records::GetTemporaryRT record{};
    record.nameID = nameID;
    record.desc = desc;
    record.filterMode = filterMode;
    record.fromArguments = 0;
    AppendCommand(kRenderCommandGetTemporaryRT, record);
}

void RenderingCommandBuffer::ReleaseTemporaryRT(int32_t nameID)
{
    AppendCommand(kRenderCommandReleaseTemporaryRT, records::ReleaseTemporaryRT{nameID});
}

// ---- Global properties and state

void RenderingCommandBuffer::SetGlobalFloat(int32_t nameID, float value)
{
    AppendCommand(kRenderCommandSetGlobalFloat, records::SetGlobalFloat{nameID, value});
}

void RenderingCommandBuffer::SetGlobalVector(int32_t nameID, const float value[4])
{
    records::SetGlobalVector record{nameID, {value[0], value[1], value[2], value[3]}};
    AppendCommand(kRenderCommandSetGlobalVector, record);
}

void RenderingCommandBuffer::SetGlobalColor(int32_t nameID, const ColorRGBAf& color)
{
    const float value[4] = {color.r, color.g, color.b, color.a};
    SetGlobalVector(nameID, value);
}

void RenderingCommandBuffer::SetGlobalMatrix(int32_t nameID, const Matrix4x4f& value)
{
    records::SetGlobalMatrix record{};
    record.nameID = nameID;
    CopyRecordMatrix(record.value, value);
    AppendCommand(kRenderCommandSetGlobalMatrix, record);
}

void RenderingCommandBuffer::SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& texture)
{
    AppendCommand(kRenderCommandSetGlobalTexture, records::SetGlobalTexture{nameID, RecordTexture(texture)});
}

void RenderingCommandBuffer::SetGlobalBuffer(int32_t nameID, ComputeBuffer* buffer)
{
    AppendCommand(kRenderCommandSetGlobalBuffer, records::SetGlobalBuffer{nameID, RecordedBufferHandle(buffer)});
}

void RenderingCommandBuffer::AppendGlobalArray(RenderCommandType id, int32_t nameID, const void* values,
                                               int count, uint32_t elementSize)
{
    const int kept = values != nullptr ? std::max(0, count) : 0;
    AppendCommand(id, records::SetGlobalArray{nameID, kept});
    m_Stream.Append(values, static_cast<uint32_t>(kept) * elementSize, 4);
}

void RenderingCommandBuffer::SetGlobalFloatArray(int32_t nameID, const float* values, int count)
{
    AppendGlobalArray(kRenderCommandSetGlobalFloatArray, nameID, values, count, 4);
}

void RenderingCommandBuffer::SetGlobalVectorArray(int32_t nameID, const float* values, int count)
{
    AppendGlobalArray(kRenderCommandSetGlobalVectorArray, nameID, values, count, 16);
}

void RenderingCommandBuffer::SetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int count)
{
    AppendGlobalArray(kRenderCommandSetGlobalMatrixArray, nameID,
                      values != nullptr ? values->GetPtr() : nullptr, count, 64);
}

void RenderingCommandBuffer::EnableShaderKeyword(const char* keyword)
{
    AppendCommand(kRenderCommandSetShaderKeyword,
                  records::SetShaderKeyword{ShaderKeywordMap::Create(keyword), 1});
}

void RenderingCommandBuffer::DisableShaderKeyword(const char* keyword)
{
    AppendCommand(kRenderCommandSetShaderKeyword,
                  records::SetShaderKeyword{ShaderKeywordMap::Create(keyword), 0});
}

void RenderingCommandBuffer::SetViewProjection(const Matrix4x4f* view, const Matrix4x4f* projection)
{
    records::SetViewProjectionMatrices record{};
    CopyRecordMatrix(record.projection, projection != nullptr ? *projection : Matrix4x4f::identity);
    CopyRecordMatrix(record.view, view != nullptr ? *view : Matrix4x4f::identity);
    record.hasProjection = projection != nullptr ? 1 : 0;
    record.hasView = view != nullptr ? 1 : 0;
    AppendCommand(kRenderCommandSetViewProjectionMatrices, record);
}

void RenderingCommandBuffer::SetViewMatrix(const Matrix4x4f& view)
{
    SetViewProjection(&view, nullptr);
}

void RenderingCommandBuffer::SetProjectionMatrix(const Matrix4x4f& projection)
{
    SetViewProjection(nullptr, &projection);
}

void RenderingCommandBuffer::SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection)
{
    SetViewProjection(&view, &projection);
}

void RenderingCommandBuffer::SetGlobalDepthBias(float bias, float slopeBias)
{
    AppendCommand(kRenderCommandSetGlobalDepthBias, records::SetGlobalDepthBias{bias, slopeBias});
}

void RenderingCommandBuffer::SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int mode)
{
    AppendCommand(kRenderCommandSetShadowSamplingMode,
                  records::SetShadowSamplingMode{RecordRenderTexture(shadowMap), mode});
}

// ---- Plug-ins, fences, mips

void RenderingCommandBuffer::IssuePluginEvent(GfxPluginEventCallback callback, int32_t eventID)
{
    AppendCommand(kRenderCommandIssuePluginEvent, records::IssuePluginEvent{callback, eventID});
}

void RenderingCommandBuffer::IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID,
                                                     void* data)
{
    AppendCommand(kRenderCommandIssuePluginEventAndData,
                  records::IssuePluginEventAndData{callback, eventID, 0, data});
}

void RenderingCommandBuffer::IssuePluginCustomBlit(GfxPluginEventCallback callback, uint32_t command,
                                                   const RenderTargetIdentifier& source,
                                                   const RenderTargetIdentifier& destination,
                                                   uint32_t commandParameter, uint32_t commandFlags)
{
    records::IssuePluginCustomBlit record{};
    record.callback = callback;
    record.command = command;
    record.source = source;
    record.destination = destination;
    record.commandParameter = commandParameter;
    record.commandFlags = commandFlags;
    AppendCommand(kRenderCommandIssuePluginCustomBlit, record);
}

void RenderingCommandBuffer::IssuePluginCustomTextureUpdate(GfxPluginEventCallback callback, Texture* texture,
                                                            uint32_t userData)
{
    records::IssuePluginCustomTextureUpdate record{};
    record.callback = callback;
    record.textureID = texture != nullptr ? static_cast<uint32_t>(texture->GetTextureID()) : 0u;
    record.userData = userData;
    AppendCommand(kRenderCommandIssuePluginCustomTextureUpdate, record);
}

GPUFenceRecord* RenderingCommandBuffer::CreateGPUFence(int32_t stage)
{
    GPUFencePool* pool = GetGPUFencePool();
    if (pool == nullptr)
        return nullptr;
    GPUFenceRecord* fence = pool->CreateRecord();
    AddFenceReference(fence);
    AppendCommand(kRenderCommandCreateGPUFence, records::GPUFenceCommand{fence, stage});
    return fence;
}

void RenderingCommandBuffer::WaitOnGPUFence(GPUFenceRecord* fence, int32_t stage)
{
    if (fence == nullptr)
        return;
    AddFenceReference(fence);
    AppendCommand(kRenderCommandWaitOnGPUFence, records::GPUFenceCommand{fence, stage});
}

void RenderingCommandBuffer::GenerateMips(int32_t renderTextureInstanceID)
{
    AppendCommand(kRenderCommandGenerateMips, records::GenerateMips{renderTextureInstanceID});
}
