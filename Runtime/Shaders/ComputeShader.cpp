// The compute shader asset: variant choice, kernel creation and release, values, bindings and dispatch.
#include "Runtime/Shaders/ComputeShader.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

ComputeShaderKernelState::ComputeShaderKernelState()
{
    std::fill(std::begin(cbBindPoints), std::end(cbBindPoints), -1);
    std::fill(std::begin(textureDimensions), std::end(textureDimensions), 2);
    std::fill(std::begin(outTextureDimensions), std::end(outTextureDimensions), 2);
}

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

ComputeShader::~ComputeShader()
{
    DestroyKernels();
}

void ComputeShader::CleanupBeforeDelete()
{
    ReleaseGpuResources();
    Super::CleanupBeforeDelete();
}

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ReleaseGpuResources();
    DestroyKernels();
    CreateKernels();
}

namespace
{
bool IsOpenGLComputeRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLESCompat;
}

void LogComputeError(const char* format, long value, const char* text, int instanceID)
{
    char message[512];
    if (text != nullptr)
        std::snprintf(message, sizeof(message), format, text);
    else
        std::snprintf(message, sizeof(message), format, value);
    ErrorStringObject(message, instanceID);
}
} // namespace

ComputeShaderVariant& ComputeShader::GetCompatibleVariant(int32_t renderer, int32_t level)
{
    bool fallback = false;
    bool es = false;
    if (renderer == kComputeRendererRunningDevice)
    {
        GfxDevice* device = GetUncheckedRealGfxDevice();
        renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
        if (IsOpenGLComputeRenderer(renderer))
        {
            level = GetGraphicsCaps().gles.level;
            es = level >= 1 && level <= 4;
            fallback = true;
        }
    }
    if (IsOpenGLComputeRenderer(renderer))
    {
        ComputeShaderVariant* candidate = nullptr;
        for (ComputeShaderVariant& variant : m_Variants)
        {
            if (variant.targetRenderer != renderer)
                continue;
            if (variant.targetLevel == level)
                return variant;
            const bool inFamily = es ? variant.targetLevel >= 1 && variant.targetLevel <= 4
                                     : variant.targetLevel >= 5 && variant.targetLevel <= 12;
            if (fallback && inFamily && variant.targetLevel < level &&
                (candidate == nullptr || variant.targetLevel > candidate->targetLevel))
                candidate = &variant;
        }
        if (candidate != nullptr)
            return *candidate;
    }
    else
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.targetRenderer == renderer)
                return variant;
    }
    ComputeShaderVariant& added = m_Variants.emplace_back();
    added.targetRenderer = renderer;
    added.targetLevel = level;
    return added;
}

ComputeShaderVariant& ComputeShader::GetCompatibleVariant()
{
    return GetCompatibleVariant(kComputeRendererRunningDevice, 0);
}

void ComputeShader::CreateKernels()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    ComputeShaderVariant& variant = GetCompatibleVariant();
    if (IsOpenGLComputeRenderer(device->GetRenderer()))
        variant.constantBuffers.clear();
    m_KernelStates.assign(variant.kernels.size(), ComputeShaderKernelState());
    for (size_t k = 0; k < variant.kernels.size(); ++k)
    {
        ComputeShaderKernel& kernel = variant.kernels[k];
        ComputeShaderKernelState& state = m_KernelStates[k];
        const std::string name = std::string(GetName()) + "." + FastPropertyName::GetName(kernel.name);
        state.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size(), name.c_str());
        device->ResolveComputeProgramResources(state.program, kernel, variant.constantBuffers, state.uniforms,
                                               variant.resourcesResolved);
        // Tables hold at most 32 entries and a variant at most 16 constant buffers: a kernel that needs more
        // cannot be bound faithfully and gets no program.
        if (kernel.textures.size() > kMaxComputeKernelResources ||
            kernel.builtinSamplers.size() > kMaxComputeKernelResources ||
            kernel.inBuffers.size() > kMaxComputeKernelResources ||
            kernel.outBuffers.size() > kMaxComputeKernelResources ||
            variant.constantBuffers.size() > kMaxComputeConstantBuffers)
        {
            LogComputeError("Kernel '%s' uses more resources than a kernel can bind", 0,
                        FastPropertyName::GetName(kernel.name), GetInstanceID());
            device->DestroyComputeProgram(state.program);
            continue;
        }
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
                if (variant.constantBuffers[i].name == cb.name)
                {
                    state.cbBindPoints[i] = cb.bindPoint;
                    break;
                }
        state.textureCount = static_cast<int>(kernel.textures.size());
        for (int i = 0; i < state.textureCount; ++i)
            state.textureBindPoints[i] = kernel.textures[i].bindPoint;
        state.samplerCount = static_cast<int>(kernel.builtinSamplers.size());
        for (int i = 0; i < state.samplerCount; ++i)
            state.samplers[i] = (static_cast<uint32_t>(kernel.builtinSamplers[i].bindPoint) & 0xFFFFu) |
                                (kernel.builtinSamplers[i].sampler << 16);
        state.inBufferCount = static_cast<int>(kernel.inBuffers.size());
        for (int i = 0; i < state.inBufferCount; ++i)
        {
            state.inBufferBindPoints[i] = kernel.inBuffers[i].bindPoint;
            state.inBufferCounters[i] = kernel.inBuffers[i].counter;
        }
        state.outCount = static_cast<int>(kernel.outBuffers.size());
        for (int i = 0; i < state.outCount; ++i)
        {
            state.outBindPoints[i] = kernel.outBuffers[i].bindPoint;
            state.outCounters[i] = kernel.outBuffers[i].counter;
        }
    }
    m_CBCount = std::min<int>(static_cast<int>(variant.constantBuffers.size()), kMaxComputeConstantBuffers);
    m_DirtyMask = 0;
    int32_t size = 0;
    for (int i = 0; i < m_CBCount; ++i)
    {
        m_CBOffsets[i] = size;
        m_CBSizes[i] = std::max(0, variant.constantBuffers[i].byteSize);
        size += m_CBSizes[i];
    }
    m_CBData.assign(static_cast<size_t>(size), 0);
    device->CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
}

void ComputeShader::ReleaseGpuResources()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    for (ComputeShaderKernelState& state : m_KernelStates)
    {
        device->DestroyComputeProgram(state.program);
        state.uniforms.clear();
    }
    device->DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
}

void ComputeShader::DestroyKernels()
{
    m_KernelStates.clear();
    m_CBData.clear();
    m_DirtyMask = 0;
    m_CBCount = 0;
}

int ComputeShader::FindKernel(int32_t nameID)
{
    const ComputeShaderVariant& variant = GetCompatibleVariant();
    for (size_t i = 0; i < variant.kernels.size(); ++i)
        if (variant.kernels[i].name == nameID)
            return static_cast<int>(i);
    LogComputeError("Kernel '%s' not found", 0, FastPropertyName::GetName(nameID), GetInstanceID());
    return -1;
}

bool ComputeShader::HasKernel(int32_t nameID)
{
    for (const ComputeShaderKernel& kernel : GetCompatibleVariant().kernels)
        if (kernel.name == nameID)
            return true;
    return false;
}

bool ComputeShader::GetKernelThreadGroupSizes(uint32_t kernel, uint32_t& x, uint32_t& y, uint32_t& z)
{
    const ComputeShaderVariant& variant = GetCompatibleVariant();
    if (kernel >= variant.kernels.size())
        return false;
    x = variant.kernels[kernel].threadGroupSize[0];
    y = variant.kernels[kernel].threadGroupSize[1];
    z = variant.kernels[kernel].threadGroupSize[2];
    return true;
}

bool ComputeShader::SetValueParam(int32_t nameID, uint32_t byteCount, const void* data)
{
    const ComputeShaderVariant& variant = GetCompatibleVariant();
    for (int i = 0; i < m_CBCount && i < static_cast<int>(variant.constantBuffers.size()); ++i)
        for (const ComputeShaderParam& param : variant.constantBuffers[i].params)
        {
            if (param.name != nameID)
                continue;
            // Only what lies inside the buffer is written.
            const uint32_t offset = static_cast<uint32_t>(std::max(0, param.offset));
            const uint32_t room = offset < static_cast<uint32_t>(m_CBSizes[i]) ? m_CBSizes[i] - offset : 0u;
            const uint32_t count = std::min({param.GetByteSize(), byteCount, room});
            if (count != 0 && data != nullptr)
                std::memcpy(m_CBData.data() + m_CBOffsets[i] + offset, data, count);
            m_DirtyMask |= 1u << i;
            return true;
        }
    for (ComputeShaderKernelState& state : m_KernelStates)
        for (const ComputeShaderUniform& uniform : state.uniforms)
            if (uniform.words[0] == nameID)
                GetGfxDevice().SetComputeUniform(state.program, uniform, byteCount, data);
    return true;
}

bool ComputeShader::SetTextureParam(uint32_t kernel, int32_t nameID, uint32_t textureID, int32_t dimension)
{
    if (kernel >= m_KernelStates.size() || kernel >= GetCompatibleVariant().kernels.size())
        return false;
    if (textureID != 0)
    {
        const RenderTexture* renderTexture =
            dynamic_cast<const RenderTexture*>(Texture::FindTextureByID(textureID));
        if (renderTexture != nullptr && renderTexture->GetDescriptor().memorylessMode != 0)
            return true;
    }
    const ComputeShaderKernel& description = GetCompatibleVariant().kernels[kernel];
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    for (int i = 0; i < state.textureCount; ++i)
        if (description.textures[i].name == nameID)
        {
            state.textureIDs[i] = textureID;
            state.textureDimensions[i] = dimension;
        }
    for (int i = 0; i < state.outCount; ++i)
        if (description.outBuffers[i].name == nameID)
        {
            state.outTextureIDs[i] = textureID;
            state.outTextureDimensions[i] = dimension;
            state.outBindPoints[i] =
                static_cast<int32_t>(static_cast<uint32_t>(state.outBindPoints[i]) | kComputeOutTextureBit);
            break;
        }
    return true;
}

bool ComputeShader::SetBufferParam(uint32_t kernel, int32_t nameID, uint32_t bufferID)
{
    if (kernel >= m_KernelStates.size() || kernel >= GetCompatibleVariant().kernels.size())
    {
        LogComputeError("Kernel index (%i) out of range", static_cast<int32_t>(kernel), nullptr, GetInstanceID());
        return false;
    }
    const ComputeShaderKernel& description = GetCompatibleVariant().kernels[kernel];
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    for (int i = 0; i < state.inBufferCount; ++i)
        if (description.inBuffers[i].name == nameID)
        {
            state.inBufferIDs[i] = bufferID;
            break;
        }
    for (int i = 0; i < state.outCount; ++i)
        if (description.outBuffers[i].name == nameID)
        {
            state.outBufferIDs[i] = bufferID;
            state.outBindPoints[i] =
                static_cast<int32_t>(static_cast<uint32_t>(state.outBindPoints[i]) & ~kComputeOutTextureBit);
            break;
        }
    return true;
}

bool ComputeShader::PrepareDispatch(uint32_t kernel)
{
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsCompute) == 0)
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return false;
    }
    if (kernel >= m_KernelStates.size())
    {
        LogComputeError("Kernel index (%i) out of range", static_cast<int32_t>(kernel), nullptr, GetInstanceID());
        return false;
    }
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    if (state.program == nullptr)
    {
        LogComputeError("Kernel at index (%i) is invalid", static_cast<int32_t>(kernel), nullptr,
                    GetInstanceID());
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(state.program);
    ComputeConstantBufferTables cbs;
    cbs.count = m_CBCount;
    cbs.handles = m_CBHandles;
    cbs.dirtyMask = m_DirtyMask;
    cbs.dataSize = static_cast<uint32_t>(m_CBData.size());
    cbs.data = m_CBData.data();
    cbs.sizes = m_CBSizes;
    cbs.offsets = m_CBOffsets;
    cbs.bindPoints = state.cbBindPoints;
    device.UpdateComputeConstantBuffers(cbs);
    ComputeResourceTables resources;
    resources.textureCount = state.textureCount;
    resources.textureIDs = state.textureIDs;
    resources.textureDimensions = state.textureDimensions;
    resources.textureBindPoints = state.textureBindPoints;
    resources.samplerCount = state.samplerCount;
    resources.samplers = state.samplers;
    resources.inBufferCount = state.inBufferCount;
    resources.inBufferIDs = state.inBufferIDs;
    resources.inBufferBindPoints = state.inBufferBindPoints;
    resources.inBufferCounters = state.inBufferCounters;
    resources.outCount = state.outCount;
    resources.outBufferIDs = state.outBufferIDs;
    resources.outTextureIDs = state.outTextureIDs;
    resources.outTextureDimensions = state.outTextureDimensions;
    resources.outBindPoints = state.outBindPoints;
    resources.outCounters = state.outCounters;
    device.UpdateComputeResources(resources);
    return true;
}

void ComputeShader::ClearDispatchedDirtyBits(uint32_t kernel)
{
    for (int i = 0; i < m_CBCount; ++i)
        if (m_KernelStates[kernel].cbBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

bool ComputeShader::DispatchComputeShader(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z)
{
    if (!PrepareDispatch(kernel))
        return false;
    GetGfxDevice().DispatchComputeProgram(m_KernelStates[kernel].program, x, y, z);
    ClearDispatchedDirtyBits(kernel);
    return true;
}

bool ComputeShader::DispatchComputeShaderIndirect(uint32_t kernel, uint32_t argumentBufferID,
                                                  uint32_t argumentOffset)
{
    if (!PrepareDispatch(kernel))
        return false;
    GetGfxDevice().DispatchComputeProgramIndirect(m_KernelStates[kernel].program, argumentBufferID,
                                                  argumentOffset);
    ClearDispatchedDirtyBits(kernel);
    return true;
}
