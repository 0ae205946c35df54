// Command buffer execution: resolving the side lists, turning draw entries into nodes, walking the stream
// and putting the device state back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecutionContext.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/GPUFencePool.h"
#include "Runtime/Graphics/Texture/RenderTargets.h"
#include "Runtime/Graphics/Texture/TemporaryRenderTextureManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace records = RenderCommandRecords;

namespace
{
const CommandBufferCameraState* gCommandCameraState = nullptr;
const CommandBufferRenderHooks* gCommandRenderHooks = nullptr;

template <class T> T* FindCommandObject(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(Object::IDToPointer(instanceID)) : nullptr;
}

template <class T> const T& ReadCommandRecord(const uint8_t* stream, uint32_t& offset)
{
    offset = (offset + alignof(T) - 1) / alignof(T) * alignof(T);
    const T& record = *reinterpret_cast<const T*>(stream + offset);
    offset += sizeof(T);
    return record;
}

template <class... Args> void LogCommandOnce(int mode, const char* format, Args... args)
{
    char message[512];
    std::snprintf(message, sizeof(message), format, args...);
    LogMessageOnce(message, mode);
}

// Transform type of a matrix: 0 for unit axes, 1 for a uniform scale, 2 otherwise (or a zero axis).
uint32_t CommandTransformType(const float* m)
{
    const float e = 1e-5f;
    float lengths[3];
    for (int axis = 0; axis < 3; ++axis)
        lengths[axis] =
            m[axis * 4] * m[axis * 4] + m[axis * 4 + 1] * m[axis * 4 + 1] + m[axis * 4 + 2] * m[axis * 4 + 2];
    bool unit = true;
    for (float length : lengths)
        unit = unit && length >= 1.0f - e && length <= 1.0f + e;
    if (unit)
        return 0;
    const float shortest = std::sqrt(std::min({lengths[0], lengths[1], lengths[2]}));
    const float longest = std::sqrt(std::max({lengths[0], lengths[1], lengths[2]}));
    if (shortest == 0.0f)
        return 2;
    return longest / shortest < 1.0f + e ? 1 : 2;
}

bool IsAsyncComputeCommand(int32_t id)
{
    return (id >= kRenderCommandSetComputeValueParam && id <= kRenderCommandCopyCounterValue) ||
           id == kRenderCommandCopyTexture ||
           (id >= kRenderCommandIssuePluginEvent && id <= kRenderCommandWaitOnGPUFence);
}

FastPropertyName NameFromID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// A name id whose two top bits are `kind` (1 vector, 2 matrix) names the device's built-in value of the low
// 30 bits: written there (and the built-ins marked changed). False for other names.
bool WriteBuiltinValue(GfxDevice& device, int32_t nameID, uint32_t kind, const float* value)
{
    const uint32_t bits = static_cast<uint32_t>(nameID);
    if (nameID == -1 || (bits >> 30) != kind)
        return false;
    const uint32_t index = bits & 0x3FFFFFFFu;
    GfxDeviceStateRecord& builtins = device.GetBuiltinState();
    if (kind == 1 && index < kBuiltinVectorCount)
        std::memcpy(builtins.vectors[index], value, 16);
    else if (kind == 2 && index < kBuiltinMatrixCount)
        std::memcpy(builtins.matrices[index], value, 64);
    else
        return true;
    builtins.dirty = 1;
    return true;
}

// Set while a buffer executes (nested executions count).
int gCommandExecutionDepth = 0;
} // namespace

void SetCommandBufferCameraState(const CommandBufferCameraState* state)
{
    gCommandCameraState = state;
}

const CommandBufferCameraState* GetCommandBufferCameraState()
{
    return gCommandCameraState;
}

void SetCommandBufferRenderHooks(const CommandBufferRenderHooks* hooks)
{
    gCommandRenderHooks = hooks;
}

const CommandBufferRenderHooks* GetCommandBufferRenderHooks()
{
    return gCommandRenderHooks;
}

bool IsExecutingCommandBuffer()
{
    return gCommandExecutionDepth > 0;
}

bool ExecuteCommandBufferNow(RenderingCommandBuffer* buffer, int queueType)
{
    if (buffer == nullptr || gSharedPassContext == nullptr)
        return false;
    if (gCommandRenderHooks != nullptr && gCommandRenderHooks->updateAllRenderers != nullptr)
        gCommandRenderHooks->updateAllRenderers();
    RenderNodeQueue queue(GetGfxDevice());
    buffer->Execute(*gSharedPassContext, queue, false, nullptr, queueType, nullptr);
    buffer->ReleaseExecutionState();
    return true;
}

struct RenderingCommandBuffer::ExecutionState
{
    GfxDevice& device;
    ShaderPassContext& context;
    RenderNodeQueue& queue;
    int queueType;
    bool targetsChanged = false;
    RenderTexture* shadowMap = nullptr;
    int shadowMapFilterMode = 0;
    uint32_t channels = 0;
};

TempRTPair* RenderingCommandBuffer::FindTempRTPair(int32_t nameID)
{
    if (m_ActiveTempRTs == nullptr)
    {
        char message[512];
        std::snprintf(
            message, sizeof(message),
            "CommandBuffer %s FindTempRTPair %s called while command buffer is not setup for execution "
            "(m_ActiveTempRTs is NULL)",
            m_Name.c_str(), FastPropertyName::GetName(nameID));
        ErrorString(message);
        return nullptr;
    }
    for (TempRTPair& pair : *m_ActiveTempRTs)
        if (pair.nameID == nameID)
            return &pair;
    return nullptr;
}

bool RenderingCommandBuffer::ResolveIdentifier(ExecutionState& state, RenderTexture* listEntry, int32_t type,
                                               int32_t nameID, const char* context, RenderTexture*& result)
{
    result = nullptr;
    if (type == kBuiltinRTCurrentActive)
    {
        result = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= 2 && type < kBuiltinRTCount)
    {
        result = m_BuiltinTextures[type];
        if (result != nullptr || type == kBuiltinRTCameraTarget)
            return true;
        LogCommandOnce(kLogModeWarning,
                "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                m_Name.c_str(), context);
        return false;
    }
    if (nameID == -1)
    {
        result = listEntry;
        return true;
    }
    TempRTPair* pair = FindTempRTPair(nameID);
    if (pair != nullptr && pair->texture != nullptr)
    {
        result = pair->texture;
        return true;
    }
    LogCommandOnce(kLogModeWarning, "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
            FastPropertyName::GetName(nameID), m_Name.c_str(), context);
    return false;
}

void RenderingCommandBuffer::ResolveObjects(ExecutionState& state, RenderNodeQueue& queue)
{
    m_Textures.resize_uninitialized(m_TextureIDs.size());
    for (size_t i = 0; i < m_TextureIDs.size(); ++i)
        m_Textures[i] = FindCommandObject<Texture>(m_TextureIDs[i]);
    m_Materials.resize_uninitialized(m_MaterialIDs.size());
    for (SharedMaterialData* data : m_ResolvedMaterialData)
        if (data != nullptr)
            data->Release();
    m_ResolvedMaterialData.resize_uninitialized(m_MaterialIDs.size());
    m_ResolvedShaders.resize_uninitialized(m_MaterialIDs.size());
    for (size_t i = 0; i < m_MaterialIDs.size(); ++i)
    {
        Material* material = FindCommandObject<Material>(m_MaterialIDs[i]);
        m_Materials[i] = material;
        m_ResolvedMaterialData[i] = material != nullptr ? material->AcquireSharedData() : nullptr;
        m_ResolvedShaders[i] = material != nullptr ? material->GetShader() : nullptr;
    }
    m_RenderTextures.resize_uninitialized(m_RenderTextureIDs.size());
    for (size_t i = 0; i < m_RenderTextureIDs.size(); ++i)
        m_RenderTextures[i] = FindCommandObject<RenderTexture>(m_RenderTextureIDs[i]);

    m_NodeIndices.resize_uninitialized(m_DrawEntries.size());
    for (size_t i = 0; i < m_DrawEntries.size(); ++i)
    {
        const CommandDrawEntry& entry = m_DrawEntries[i];
        int node = -1;
        const bool hasMaterial =
            entry.materialIndex < m_Materials.size() && m_Materials[entry.materialIndex] != nullptr;
        if (hasMaterial && entry.rendererInstanceID != 0)
        {
            if (gCommandRenderHooks != nullptr && gCommandRenderHooks->addRendererNode != nullptr)
                node = gCommandRenderHooks->addRendererNode(entry.rendererInstanceID, queue);
        }
        else if (hasMaterial && entry.meshInstanceID != 0)
        {
            const SharedMaterialData* data = m_ResolvedMaterialData[entry.materialIndex];
            if ((entry.flags & 1) != 0 &&
                (data == nullptr || (data->flags & SharedMaterialData::kInstancing) == 0))
            {
                Material* material = m_Materials[entry.materialIndex];
                char message[512];
                std::snprintf(message, sizeof(message),
                              "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it "
                              "doesn't enable instancing.",
                              material->GetName());
                LogMessageOnce(message, kLogModeError, material->GetInstanceID());
            }
            else if (gCommandRenderHooks != nullptr && gCommandRenderHooks->addMeshNode != nullptr)
                node = gCommandRenderHooks->addMeshNode(entry.meshInstanceID, queue);
        }
        m_NodeIndices[i] = node;
    }
}

void RenderingCommandBuffer::DrawMaterialPasses(ExecutionState& state, uint32_t materialIndex, int shaderPass,
                                                const char* message, const ShaderPropertySheet* sheet,
                                                void (*draw)(ExecutionState&, const void*),
                                                const void* record, int32_t extraKeyword)
{
    if (materialIndex >= m_ResolvedMaterialData.size() || m_ResolvedMaterialData[materialIndex] == nullptr)
        return;
    SharedMaterialData* data = m_ResolvedMaterialData[materialIndex];
    Shader* shader = m_ResolvedShaders[materialIndex];
    ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    ShaderLabSubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    const int passCount = subShader != nullptr ? static_cast<int>(subShader->passes.size()) : 0;
    if (shaderPass != -1 && (shaderPass < 0 || shaderPass >= passCount))
    {
        LogCommandOnce(kLogModeError, message, shaderPass);
        return;
    }
    const ShaderKeywordSet saved = state.context.keywords;
    for (int i = 0; i < 4; ++i)
        state.context.keywords.words[i] |= data->keywords.words[i];
    if (extraKeyword != kInvalidShaderKeyword)
        state.context.keywords.Enable(extraKeyword);
    const int first = shaderPass == -1 ? 0 : shaderPass;
    const int last = shaderPass == -1 ? passCount : shaderPass + 1;
    for (int pass = first; pass < last; ++pass)
    {
        const int channels =
            subShader->passes[pass]->ApplyPass(state.device, &data->properties, state.context, shader);
        if (channels == -1)
            continue;
        if (sheet != nullptr)
            state.device.SetShaderProperties(*sheet);
        state.channels = static_cast<uint32_t>(channels);
        draw(state, record);
    }
    state.context.keywords = saved;
}

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue& queue, bool keepState,
                                     dynamic_array<TempRTPair>* table, int queueType,
                                     RenderTexture* cameraTargetOverride)
{
    if (m_Stream.GetSize() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    m_ActiveTempRTs = table != nullptr ? table : &m_TempRTs;

    std::fill(std::begin(m_BuiltinTextures), std::end(m_BuiltinTextures), nullptr);
    m_BuiltinTextures[kBuiltinRTCurrentActive] = RenderTexture::GetActive(0);
    if (gCommandCameraState != nullptr)
        for (int type = 2; type < kBuiltinRTCount; ++type)
            m_BuiltinTextures[type] = gCommandCameraState->builtinTextures[type];
    if (cameraTargetOverride != nullptr)
        m_BuiltinTextures[kBuiltinRTCameraTarget] = cameraTargetOverride;

    ExecutionState state{device, context, queue, queueType};
    ResolveObjects(state, queue);

    // What is restored afterwards.
    float depthBias = 0.0f, slopeDepthBias = 0.0f;
    device.GetGlobalDepthBias(depthBias, slopeDepthBias);
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    RenderSurfaceBase* savedColors[kGfxMaxRenderTargets] = {};
    RenderSurfaceBase* savedDepth = nullptr;
    const int savedColorCount = device.GetActiveRenderTargets(savedColors, &savedDepth);
    RenderTexture* savedOwner = RenderTexture::GetActive(0);
    const int savedCubeFace = device.GetActiveTargets().cubeFace;
    ++gCommandExecutionDepth;

    const uint8_t* stream = m_Stream.GetData();
    const uint32_t size = m_Stream.GetSize();
    uint32_t offset = 0;
    int32_t previous = kRenderCommandCount;
    while (offset < size)
    {
        offset = (offset + 3) / 4 * 4;
        if (offset + 4 > size)
            break;
        int32_t id;
        std::memcpy(&id, stream + offset, 4);
        offset += 4;
        const bool known = id >= 0 && id < kRenderCommandCount;
        if (!known)
        {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", id,
                          previous, m_Name.c_str());
            LogMessageOnce(message, kLogModeError);
        }
        else
            ExecuteCommand(state, id, offset);
        if (queueType != kCommandQueueGraphics && !IsAsyncComputeCommand(id))
            LogCommandOnce(kLogModeError,
                    "Command buffer %s contains at least one command (command type: %d) that is not suitable "
                    "to be "
                    "executed in async compute: (previous command: %d)",
                    m_Name.c_str(), id, previous);
        previous = id;
        if (!known)
            break;
    }
    --gCommandExecutionDepth;

    if (keepState)
        return;
    if (state.shadowMap != nullptr)
    {
        state.shadowMap->SetShadowSamplingMode(0);
        state.shadowMap->SetFilterMode(state.shadowMapFilterMode);
    }
    if (state.targetsChanged)
        // The viewport a command set persists (activation flag 0x1).
        RenderTexture::SetActiveTargets(std::max(savedColorCount, 1), savedColors, savedDepth, savedOwner, 0,
                                        savedCubeFace, 0, 0x1);
    device.SetGlobalDepthBias(depthBias, slopeDepthBias);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    if (gCommandCameraState != nullptr && gCommandCameraState->setCameraWorldClipPlanes != nullptr)
        gCommandCameraState->setCameraWorldClipPlanes(gCommandCameraState->user);
}

void RenderingCommandBuffer::ReleaseExecutionState()
{
    TemporaryRenderTextureManager& pool = GetTemporaryRenderTextureManager();
    for (TempRTPair& pair : m_TempRTs)
        if (pair.texture != nullptr)
            pool.ReleaseTempBuffer(pair.texture);
    m_TempRTs.clear();
    m_ActiveTempRTs = nullptr;
    for (SharedMaterialData* data : m_ResolvedMaterialData)
        if (data != nullptr)
            data->Release();
    m_ResolvedMaterialData.clear();
    m_NodeIndices.clear();
    m_ResolvedShaders.clear();
    // Fences and compute buffers stay referenced: the stream still points at them.
}

// The procedural draws: a record naming a missing material draws nothing; otherwise its matrix is set and
// its passes run the draw.
template <class Record>
void RenderingCommandBuffer::DrawProcedural(ExecutionState& state, const Record& r, const char* message,
                                            void (*draw)(ExecutionState&, const void*))
{
    if (r.materialIndex >= m_Materials.size() || m_Materials[r.materialIndex] == nullptr)
        return;
    Matrix4x4f matrix;
    std::memcpy(matrix.GetPtr(), r.matrix, 64);
    state.device.SetWorldMatrixAndType(matrix, 1);
    DrawMaterialPasses(state, r.materialIndex, r.shaderPass, message,
                       r.sheetIndex >= 0 ? m_PropertySheets[r.sheetIndex] : nullptr, draw, &r,
                       kInvalidShaderKeyword);
}

void RenderingCommandBuffer::ExecuteCommand(ExecutionState& state, int32_t id, uint32_t& offset)
{
    const uint8_t* stream = m_Stream.GetData();
    GfxDevice& device = state.device;
    switch (id)
    {
    case kRenderCommandDrawRenderer:
    {
        const auto& r = ReadCommandRecord<records::DrawRenderer>(stream, offset);
        const int node = r.entryIndex < m_NodeIndices.size() ? m_NodeIndices[r.entryIndex] : -1;
        if (node == -1)
            break;
        RenderNode& renderNode = state.queue.Get(static_cast<uint32_t>(node));
        device.SetWorldMatrixAndType(renderNode.worldMatrix, renderNode.transformType);
        struct Draw
        {
            uint32_t node;
            int32_t subMesh;
        } draw{static_cast<uint32_t>(node), r.subMeshIndex};
        DrawMaterialPasses(
            state, r.materialIndex, r.shaderPass,
            "RenderingCommandBuffer: invalid pass index %i in DrawRenderer", nullptr,
            [](ExecutionState& s, const void* d)
            {
                const Draw& draw = *static_cast<const Draw*>(d);
                RenderNode& node = s.queue.Get(draw.node);
                if (node.drawOne != nullptr)
                    node.drawOne(s.queue, draw.node, s.channels, draw.subMesh);
            },
            &draw, kInvalidShaderKeyword);
        break;
    }
    case kRenderCommandDrawMesh:
    case kRenderCommandDrawMeshInstanced:
    case kRenderCommandDrawMeshInstancedIndirect:
    {
        uint32_t materialIndex, entryIndex;
        int shaderPass, subMesh;
        const ShaderPropertySheet* sheet = nullptr;
        const char* message;
        int32_t keyword = kInvalidShaderKeyword;
        const float* matrix = nullptr;
        int32_t argumentsHandle = 0, argumentsOffset = 0;
        if (id == kRenderCommandDrawMesh)
        {
            const auto& r = ReadCommandRecord<records::DrawMesh>(stream, offset);
            materialIndex = r.materialIndex, entryIndex = r.entryIndex, shaderPass = r.shaderPass,
            subMesh = r.subMeshIndex;
            sheet = r.sheetIndex >= 0 ? m_PropertySheets[r.sheetIndex] : nullptr;
            matrix = r.matrix;
            message = "RenderingCommandBuffer: invalid pass index %i in DrawMesh";
        }
        else if (id == kRenderCommandDrawMeshInstanced)
        {
            const auto& r = ReadCommandRecord<records::DrawMeshInstanced>(stream, offset);
            materialIndex = r.materialIndex, entryIndex = r.entryIndex, shaderPass = r.shaderPass,
            subMesh = r.subMeshIndex;
            message = "RenderingCommandBuffer: invalid pass index %i in DrawMeshInstanced";
            keyword = ShaderKeywordMap::Create("INSTANCING_ON");
        }
        else
        {
            const auto& r = ReadCommandRecord<records::DrawMeshInstancedIndirect>(stream, offset);
            materialIndex = r.materialIndex, entryIndex = r.entryIndex, shaderPass = r.shaderPass,
            subMesh = r.subMeshIndex;
            sheet = r.sheetIndex >= 0 ? m_PropertySheets[r.sheetIndex] : nullptr;
            argumentsHandle = static_cast<int32_t>(r.argumentsHandle);
            argumentsOffset = r.argumentsOffset;
            message = "RenderingCommandBuffer: invalid pass index %i in DrawMeshInstancedIndirect";
            keyword = ShaderKeywordMap::Create("PROCEDURAL_INSTANCING_ON");
        }
        const int node = entryIndex < m_NodeIndices.size() ? m_NodeIndices[entryIndex] : -1;
        if (node == -1)
            break;
        RenderNode& renderNode = state.queue.Get(static_cast<uint32_t>(node));
        if (matrix != nullptr)
        {
            std::memcpy(renderNode.worldMatrix.GetPtr(), matrix, 64);
            renderNode.transformType = CommandTransformType(matrix);
            device.SetWorldMatrixAndType(renderNode.worldMatrix, renderNode.transformType);
        }
        if (id == kRenderCommandDrawMeshInstancedIndirect)
        {
            renderNode.kind = kRenderNodeIndirect;
            renderNode.drawData.argumentBuffer = argumentsHandle;
            renderNode.drawData.argumentOffset = argumentsOffset;
        }
        struct Draw
        {
            uint32_t node;
            int32_t subMesh;
        } draw{static_cast<uint32_t>(node), subMesh};
        DrawMaterialPasses(
            state, materialIndex, shaderPass, message, sheet,
            [](ExecutionState& s, const void* d)
            {
                const Draw& draw = *static_cast<const Draw*>(d);
                RenderNode& node = s.queue.Get(draw.node);
                if (node.drawOne != nullptr)
                    node.drawOne(s.queue, draw.node, s.channels, draw.subMesh);
            },
            &draw, keyword);
        break;
    }
    case kRenderCommandDrawProcedural:
        DrawProcedural(state, ReadCommandRecord<records::DrawProcedural>(stream, offset),
                       "RenderingCommandBuffer: invalid pass index %i in DrawProcedural",
                       [](ExecutionState& s, const void* d)
                       {
                           const auto& r = *static_cast<const records::DrawProcedural*>(d);
                           s.device.DrawNullGeometry(r.topology, static_cast<uint32_t>(r.vertexCount),
                                                     static_cast<uint32_t>(r.instanceCount));
                       });
        break;
    case kRenderCommandDrawProceduralIndirect:
        DrawProcedural(state, ReadCommandRecord<records::DrawProceduralIndirect>(stream, offset),
                       "RenderingCommandBuffer: invalid pass index %i in DrawProceduralIndirect",
                       [](ExecutionState& s, const void* d)
                       {
                           const auto& r = *static_cast<const records::DrawProceduralIndirect*>(d);
                           s.device.DrawNullGeometryIndirect(r.topology, r.argumentsHandle,
                                                             static_cast<uint32_t>(r.argumentsOffset));
                       });
        break;
    case kRenderCommandSetComputeValueParam:
    {
        const auto& r = ReadCommandRecord<records::SetComputeValueParam>(stream, offset);
        const uint8_t* bytes = stream + offset;
        offset += r.byteCount;
        if (ComputeShader* shader = FindCommandObject<ComputeShader>(r.computeShaderID))
            shader->SetValueParam(r.nameID, r.byteCount, bytes);
        break;
    }
    case kRenderCommandSetComputeTextureParam:
    {
        const auto& r = ReadCommandRecord<records::SetComputeTextureParam>(stream, offset);
        ComputeShader* shader = FindCommandObject<ComputeShader>(r.computeShaderID);
        if (shader == nullptr)
            break;
        Texture* texture = FindCommandObject<Texture>(r.textureInstanceID);
        if (texture == nullptr)
        {
            RenderTexture* resolved = nullptr;
            if (ResolveIdentifier(state, nullptr, r.identifierType, r.identifierNameID,
                                  "SetComputeTextureParam", resolved))
                texture = RenderTexture::CreateIfNeeded(resolved);
        }
        if (texture == nullptr)
            texture = GetBlackTexture();
        shader->SetTextureParam(static_cast<uint32_t>(r.kernelIndex), r.nameID,
                                texture != nullptr ? static_cast<uint32_t>(texture->GetTextureID()) : 0u,
                                texture != nullptr ? texture->GetDimension() : 2);
        break;
    }
    case kRenderCommandSetComputeBufferParam:
    {
        const auto& r = ReadCommandRecord<records::SetComputeBufferParam>(stream, offset);
        if (ComputeShader* shader = FindCommandObject<ComputeShader>(r.computeShaderID))
            shader->SetBufferParam(static_cast<uint32_t>(r.kernelIndex), r.nameID, r.handle);
        break;
    }
    case kRenderCommandDispatchCompute:
    {
        const auto& r = ReadCommandRecord<records::DispatchCompute>(stream, offset);
        ComputeShader* shader = FindCommandObject<ComputeShader>(r.computeShaderID);
        if (shader == nullptr)
            break;
        if (r.argumentsHandle == 0)
            shader->DispatchComputeShader(static_cast<uint32_t>(r.kernelIndex), r.groupsX, r.groupsY,
                                          r.groupsZ);
        else
            shader->DispatchComputeShaderIndirect(static_cast<uint32_t>(r.kernelIndex), r.argumentsHandle,
                                                  r.argumentsOffset);
        break;
    }
    case kRenderCommandCopyCounterValue:
    {
        const auto& r = ReadCommandRecord<records::CopyCounterValue>(stream, offset);
        ComputeBuffer::CopyCount(r.source, r.destination, r.destinationOffset);
        break;
    }
    case kRenderCommandSetRenderTargetSingle:
    {
        const auto& r = ReadCommandRecord<records::SetRenderTargetSingle>(stream, offset);
        RenderTexture* target = nullptr;
        if (!ResolveIdentifier(state, m_RenderTextures[r.target.listIndex], r.target.type, r.target.nameID,
                               "SetRenderTarget", target))
            break;
        RenderTexture::SetActive(target, r.mipLevel, r.cubemapFace, r.depthSlice);
        state.targetsChanged = true;
        break;
    }
    case kRenderCommandSetRenderTargetMultiple:
    {
        const auto& r = ReadCommandRecord<records::SetRenderTargetMultiple>(stream, offset);
        RenderSurfaceBase* colors[8] = {};
        RenderTexture* owner = nullptr;
        bool resolved = r.colorCount >= 1 && r.colorCount <= 8;
        for (int i = 0; resolved && i < r.colorCount; ++i)
        {
            RenderTexture* texture = nullptr;
            resolved = ResolveIdentifier(state, m_RenderTextures[r.colorIndices[i]], r.colorTypes[i],
                                         r.colorNameIDs[i], "SetRenderTarget color buffer", texture);
            texture = RenderTexture::CreateIfNeeded(texture);
            colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
            if (i == 0)
                owner = texture;
        }
        RenderTexture* depthTexture = nullptr;
        resolved =
            resolved && ResolveIdentifier(state, m_RenderTextures[r.depth.listIndex], r.depth.type,
                                          r.depth.nameID, "SetRenderTarget depth buffer", depthTexture);
        if (!resolved)
            break;
        depthTexture = RenderTexture::CreateIfNeeded(depthTexture);
        RenderSurfaceBase* depth =
            depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
        RenderTexture::SetActiveTargets(r.colorCount, colors, depth, owner, r.mipLevel, r.cubemapFace,
                                        r.depthSlice, 0);
        state.targetsChanged = true;
        break;
    }
    case kRenderCommandSetRandomWriteTargetTexture:
    {
        const auto& r = ReadCommandRecord<records::SetRandomWriteTargetTexture>(stream, offset);
        RenderTexture* texture = nullptr;
        if (!ResolveIdentifier(state, m_RenderTextures[r.target.listIndex], r.target.type, r.target.nameID,
                               "SetRWTexture target", texture) ||
            texture == nullptr)
            break;
        if ((texture->GetDescriptor().flags & kRTFlagRandomWrite) == 0)
        {
            char message[512];
            std::snprintf(
                message, sizeof(message),
                "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it "
                "does not have random write enabled",
                texture->GetName());
            LogMessageOnce(message, kLogModeError);
            device.SetRandomWriteTargetTexture(static_cast<uint32_t>(r.slot), 0);
            break;
        }
        RenderTexture::CreateIfNeeded(texture);
        device.SetRandomWriteTargetTexture(static_cast<uint32_t>(r.slot),
                                           static_cast<uint32_t>(texture->GetTextureID()));
        break;
    }
    case kRenderCommandSetRandomWriteTargetBuffer:
    {
        const auto& r = ReadCommandRecord<records::SetRandomWriteTargetBuffer>(stream, offset);
        if (r.buffer == nullptr)
            break;
        if (r.preserveCounterValue == 0)
            r.buffer->SetCounterValue(0);
        device.SetRandomWriteTargetBuffer(r.slot, r.buffer->GetBufferID());
        break;
    }
    case kRenderCommandClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kRenderCommandSetViewport:
    {
        const auto& r = ReadCommandRecord<records::SetViewport>(stream, offset);
        device.SetViewport(GfxRect{r.x, r.y, r.width, r.height});
        break;
    }
    case kRenderCommandCopyTexture:
    {
        const auto& r = ReadCommandRecord<records::CopyTexture>(stream, offset);
        auto resolve = [&](const RecordedIdentifier& identifier, const char* context) -> Texture*
        {
            if (Texture* texture = m_Textures[identifier.listIndex])
                return texture;
            RenderTexture* resolved = nullptr;
            if (!ResolveIdentifier(state, nullptr, identifier.type, identifier.nameID, context, resolved))
                return nullptr;
            return RenderTexture::CreateIfNeeded(resolved);
        };
        Texture* source = resolve(r.source, "Copy source");
        Texture* destination = resolve(r.destination, "Copy destination");
        if (source == nullptr || destination == nullptr)
            break;
        if (r.mode == 1)
            CopyTextureFull(source, destination);
        else if (r.mode == 2)
            CopyTextureSliceAllMips(source, r.sourceElement, destination, r.destinationElement);
        else if (r.mode == 3)
            CopyTextureSlice(source, r.sourceElement, r.sourceMip, destination, r.destinationElement,
                             r.destinationMip);
        // Mode 4 (a region) needs a region copy the texture layer does not offer yet: nothing is copied.
        break;
    }
    case kRenderCommandBlit:
    {
        const auto& r = ReadCommandRecord<records::Blit>(stream, offset);
        Texture* source = m_Textures[r.source.listIndex];
        if (source == nullptr && r.source.type != kBuiltinRTCurrentActive)
        {
            RenderTexture* resolved = nullptr;
            if (!ResolveIdentifier(state, nullptr, r.source.type, r.source.nameID, "Blit source", resolved))
                break;
            source = resolved;
        }
        RenderTexture* destination = nullptr;
        if (!ResolveIdentifier(state, m_RenderTextures[r.destination.listIndex], r.destination.type,
                               r.destination.nameID, "Blit destination", destination))
            break;
        Material* material = r.materialIndex < m_Materials.size() ? m_Materials[r.materialIndex] : nullptr;
        uint32_t flags = 1;
        if (source != nullptr && material != nullptr && material->HasProperty(FastPropertyName("_MainTex")))
            flags = 3;
        if (r.source.type == kBuiltinRTCurrentActive && source == nullptr)
            source = RenderTexture::GetActive(0);
        int depthSlice = 0;
        if (r.destination.type == kBuiltinRTCurrentActive)
            depthSlice = device.GetActiveTargets().depthSlice;
        else if (source != nullptr && destination != nullptr && source->GetDimension() == 5 &&
                 destination->GetDimension() == 5 && source->GetDataDepth() == 2 &&
                 destination->GetDataDepth() == 2)
            depthSlice = -1;
        if (gCommandRenderHooks != nullptr && gCommandRenderHooks->blit != nullptr)
            gCommandRenderHooks->blit(source, destination, material, r.shaderPass, r.scale, r.offset, flags,
                               depthSlice);
        state.targetsChanged = true;
        break;
    }
    case kRenderCommandClearRenderTarget:
    {
        const auto& r = ReadCommandRecord<records::ClearRenderTarget>(stream, offset);
        GraphicsHelper::Clear(static_cast<uint32_t>(r.clearFlags),
                              ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.stencil, r.depth);
        break;
    }
    case kRenderCommandGetTemporaryRT:
    {
        const auto& r = ReadCommandRecord<records::GetTemporaryRT>(stream, offset);
        RenderTextureDescriptor desc = r.desc;
        if (r.fromArguments != 0)
            desc.vrUsage = gCommandCameraState != nullptr && gCommandCameraState->stereo ? 2 : 0;
        RenderTexture* texture = GetTemporaryRenderTextureManager().GetTempBufferFromDesc(desc);
        if (texture == nullptr)
            break;
        texture->SetFilterMode(r.filterMode);
        m_ActiveTempRTs->push_back(TempRTPair{r.nameID, texture});
        state.context.properties.SetTextureWithDimension(NameFromID(r.nameID), texture->GetTextureID(),
                                                         texture->GetDimension());
        break;
    }
    case kRenderCommandReleaseTemporaryRT:
    {
        const auto& r = ReadCommandRecord<records::ReleaseTemporaryRT>(stream, offset);
        TempRTPair* pair = FindTempRTPair(r.nameID);
        if (pair == nullptr)
            break;
        if (pair->texture != nullptr)
            GetTemporaryRenderTextureManager().ReleaseTempBuffer(pair->texture);
        *pair = m_ActiveTempRTs->back();
        m_ActiveTempRTs->pop_back();
        break;
    }
    case kRenderCommandSetGlobalFloat:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalFloat>(stream, offset);
        state.context.properties.SetFloat(NameFromID(r.nameID), r.value);
        break;
    }
    case kRenderCommandSetGlobalVector:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalVector>(stream, offset);
        if (!WriteBuiltinValue(device, r.nameID, 1, r.value))
            state.context.properties.SetVector(NameFromID(r.nameID), r.value);
        break;
    }
    case kRenderCommandSetGlobalMatrix:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalMatrix>(stream, offset);
        if (!WriteBuiltinValue(device, r.nameID, 2, r.value))
            state.context.properties.SetMatrix(NameFromID(r.nameID), r.value);
        break;
    }
    case kRenderCommandSetGlobalTexture:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalTexture>(stream, offset);
        Texture* texture = nullptr;
        if (r.texture.type == -1 || (r.texture.type == kBuiltinRTNone && r.texture.nameID == -1) ||
            r.texture.type == kBuiltinRTBindableTexture)
            texture = m_Textures[r.texture.listIndex];
        else
        {
            RenderTexture* resolved = nullptr;
            if (!ResolveIdentifier(state, nullptr, r.texture.type, r.texture.nameID, "SetGlobalTexture",
                                   resolved))
                break;
            texture = RenderTexture::CreateIfNeeded(resolved);
        }
        if (texture != nullptr)
            state.context.properties.SetTextureWithDimension(NameFromID(r.nameID), texture->GetTextureID(),
                                                             texture->GetDimension());
        break;
    }
    case kRenderCommandSetGlobalBuffer:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalBuffer>(stream, offset);
        state.context.properties.SetBuffer(NameFromID(r.nameID), static_cast<int32_t>(r.handle));
        break;
    }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalArray>(stream, offset);
        const uint32_t elementSize = id == kRenderCommandSetGlobalFloatArray    ? 4
                                     : id == kRenderCommandSetGlobalVectorArray ? 16
                                                                                : 64;
        const ShaderPropertyKind kind = id == kRenderCommandSetGlobalFloatArray    ? kShaderPropFloat
                                        : id == kRenderCommandSetGlobalVectorArray ? kShaderPropVector
                                                                                   : kShaderPropMatrix;
        offset = (offset + 3) / 4 * 4;
        state.context.properties.SetArrayProperty(NameFromID(r.nameID), kind, stream + offset, r.count);
        offset += static_cast<uint32_t>(r.count) * elementSize;
        break;
    }
    case kRenderCommandSetShaderKeyword:
    {
        const auto& r = ReadCommandRecord<records::SetShaderKeyword>(stream, offset);
        if (r.enable != 0)
            state.context.keywords.Enable(r.keywordIndex);
        else
            state.context.keywords.Disable(r.keywordIndex);
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
    {
        const auto& r = ReadCommandRecord<records::SetViewProjectionMatrices>(stream, offset);
        Matrix4x4f matrix;
        if (r.hasProjection != 0)
        {
            std::memcpy(matrix.GetPtr(), r.projection, 64);
            device.SetProjectionMatrix(matrix);
            if (r.hasView != 0)
            {
                std::memcpy(matrix.GetPtr(), r.view, 64);
                device.SetViewMatrix(matrix);
            }
            else
                device.UpdateViewProjectionMatrix();
        }
        else if (r.hasView != 0)
        {
            std::memcpy(matrix.GetPtr(), r.view, 64);
            device.SetViewMatrix(matrix);
        }
        if (gCommandCameraState != nullptr && gCommandCameraState->setCameraWorldClipPlanes != nullptr)
            gCommandCameraState->setCameraWorldClipPlanes(gCommandCameraState->user);
        break;
    }
    case kRenderCommandSetGlobalDepthBias:
    {
        const auto& r = ReadCommandRecord<records::SetGlobalDepthBias>(stream, offset);
        device.SetGlobalDepthBias(r.bias, r.slopeBias);
        break;
    }
    case kRenderCommandSetShadowSamplingMode:
    {
        const auto& r = ReadCommandRecord<records::SetShadowSamplingMode>(stream, offset);
        RenderTexture* texture = nullptr;
        if (!ResolveIdentifier(state, m_RenderTextures[r.shadowMap.listIndex], r.shadowMap.type,
                               r.shadowMap.nameID, "Shadowmap", texture) ||
            texture == nullptr || texture->GetDescriptor().colorFormat != 3)
            break;
        if (state.shadowMap == nullptr)
        {
            state.shadowMap = texture;
            state.shadowMapFilterMode = texture->GetSettings().m_FilterMode;
        }
        texture->SetShadowSamplingMode(r.mode);
        if (r.mode == 1)
            texture->SetFilterMode(0);
        break;
    }
    case kRenderCommandIssuePluginEvent:
    {
        const auto& r = ReadCommandRecord<records::IssuePluginEvent>(stream, offset);
        device.IssuePluginEvent(r.callback, r.eventID);
        break;
    }
    case kRenderCommandReserved35:
    case kRenderCommandReserved36:
        ReadCommandRecord<records::Reserved>(stream, offset);
        break;
    case kRenderCommandCreateGPUFence:
    {
        const auto& r = ReadCommandRecord<records::GPUFenceCommand>(stream, offset);
        device.CreateGPUFence(r.fence, static_cast<uint32_t>(r.stage));
        break;
    }
    case kRenderCommandWaitOnGPUFence:
    {
        const auto& r = ReadCommandRecord<records::GPUFenceCommand>(stream, offset);
        device.WaitOnGPUFence(r.fence, static_cast<uint32_t>(r.stage));
        break;
    }
    case kRenderCommandGenerateMips:
    {
        const auto& r = ReadCommandRecord<records::GenerateMips>(stream, offset);
        if (RenderTexture* texture = FindCommandObject<RenderTexture>(r.renderTextureID))
            texture->GenerateMips();
        break;
    }
    case kRenderCommandIssuePluginEventAndData:
    {
        const auto& r = ReadCommandRecord<records::IssuePluginEventAndData>(stream, offset);
        device.IssuePluginEventAndData(r.callback, r.eventID, r.data, 0);
        break;
    }
    case kRenderCommandIssuePluginCustomBlit:
    {
        const auto& r = ReadCommandRecord<records::IssuePluginCustomBlit>(stream, offset);
        auto resolve = [&](const RenderTargetIdentifier& identifier, const char* context) -> RenderTexture*
        {
            if (identifier.instanceID != 0)
                return FindCommandObject<RenderTexture>(identifier.instanceID);
            RenderTexture* texture = nullptr;
            ResolveIdentifier(state, nullptr, identifier.type, identifier.nameID, context, texture);
            return texture;
        };
        RenderTexture* source = resolve(r.source, "Plugin Custom Blit Source");
        RenderTexture* destination = resolve(r.destination, "Plugin Custom Blit Destination");
        struct
        {
            uint32_t sourceTexture;
            RenderSurfaceBase* destination;
            uint32_t command;
            uint32_t commandParameter;
            uint32_t commandFlags;
        } blit{source != nullptr ? static_cast<uint32_t>(source->GetTextureID()) : 0u,
               destination != nullptr ? destination->GetColorSurface() : nullptr, r.command,
               r.commandParameter, r.commandFlags};
        device.IssuePluginCustomBlit(r.callback, &blit, sizeof(blit));
        break;
    }
    case kRenderCommandIssuePluginCustomTextureUpdate:
    {
        const auto& r = ReadCommandRecord<records::IssuePluginCustomTextureUpdate>(stream, offset);
        struct
        {
            void* textureData;
            uint32_t userData;
            uint32_t textureID;
            uint32_t format, width, height, bpp;
        } update{nullptr, r.userData, r.textureID, 0, 0, 0, 0};
        device.IssuePluginEventAndData(r.callback, 1, &update, sizeof(update));
        break;
    }
    default:
        break;
    }
}
