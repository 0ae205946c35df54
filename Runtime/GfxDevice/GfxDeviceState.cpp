// The device's built-in shader values and its saved state.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

void GfxDevice::PublishBuiltinMatrices()
{
    m_BuiltinState.dirty = 1;
    std::memcpy(m_BuiltinState.matrices[kBuiltinMatrixProjection], m_DeviceProjectionMatrix.GetPtr(),
                sizeof(float) * 16);
    std::memcpy(m_BuiltinState.matrices[kBuiltinMatrixView], m_ViewMatrix.GetPtr(), sizeof(float) * 16);
    std::memcpy(m_BuiltinState.matrices[kBuiltinMatrixInverseView], m_InverseViewMatrix.GetPtr(),
                sizeof(float) * 16);
    std::memcpy(m_BuiltinState.matrices[kBuiltinMatrixViewProjection], m_ViewProjectionMatrix.GetPtr(),
                sizeof(float) * 16);
}

void GfxDevice::SetStereoEyeIndex(int32_t eye)
{
    m_BuiltinState.dirty = 1;
    m_BuiltinState.vectors[kBuiltinVectorStereoEyeIndex][0] = eye != 0 ? 1.0f : 0.0f;
    m_StereoEyeIndex = eye;
    m_StateDirty = true;
}

void GfxDevice::SaveState(GfxDeviceSavedState& state) const
{
    state.builtins = m_BuiltinState;
    state.worldMatrix = m_WorldMatrix;
    state.projectionMatrix = m_ProjectionMatrix;
    state.worldViewMatrix = m_WorldViewMatrix;
    state.worldChanged = m_WorldViewDirty ? 1 : 0;
    state.insideFrame = m_InsideFrame;
    state.invertProjection = m_InvertProjection;
    state.invertCulling = m_InvertCulling;
    state.sRGBWrite = m_SRGBWrite;
    state.wireframe = m_Wireframe;
    state.backface = m_Backface;
    state.forceCullMode = m_ForceCullMode;
    state.globalStencilRef = m_GlobalStencilRef;
    state.stereoActiveEye = m_StereoActiveEye;
    state.singlePassStereo = m_SinglePassStereo;
    state.globalDepthBias = m_GlobalDepthBias;
    state.globalSlopeDepthBias = m_GlobalSlopeDepthBias;
    state.stateDirty = m_StateDirty;
}

void GfxDevice::RestoreState(const GfxDeviceSavedState& state)
{
    m_BuiltinState = state.builtins;
    // The matrices derived from view and projection live in the built-in block.
    std::memcpy(m_DeviceProjectionMatrix.GetPtr(), state.builtins.matrices[kBuiltinMatrixProjection],
                sizeof(float) * 16);
    std::memcpy(m_ViewMatrix.GetPtr(), state.builtins.matrices[kBuiltinMatrixView], sizeof(float) * 16);
    std::memcpy(m_InverseViewMatrix.GetPtr(), state.builtins.matrices[kBuiltinMatrixInverseView],
                sizeof(float) * 16);
    std::memcpy(m_ViewProjectionMatrix.GetPtr(), state.builtins.matrices[kBuiltinMatrixViewProjection],
                sizeof(float) * 16);
    m_WorldMatrix = state.worldMatrix;
    m_ProjectionMatrix = state.projectionMatrix;
    m_WorldViewMatrix = state.worldViewMatrix;
    m_WorldViewDirty = state.worldChanged != 0;
    m_InsideFrame = state.insideFrame;
    m_InvertProjection = state.invertProjection;
    m_InvertCulling = state.invertCulling;
    m_SRGBWrite = state.sRGBWrite;
    m_Wireframe = state.wireframe;
    m_Backface = state.backface;
    m_ForceCullMode = state.forceCullMode;
    m_GlobalStencilRef = state.globalStencilRef;
    m_StereoActiveEye = state.stereoActiveEye;
    m_SinglePassStereo = state.singlePassStereo;
    m_GlobalDepthBias = state.globalDepthBias;
    m_GlobalSlopeDepthBias = state.globalSlopeDepthBias;
    m_StateDirty = state.stateDirty;
    m_MatrixChangeBits |= 3;
}

void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    GfxDeviceSavedState state;
    other.SaveState(state);
    RestoreState(state);
}

void GfxDevice::GetBuiltinParamValues(BuiltinShaderParamValues& values) const
{
    values = BuiltinShaderParamValues();
    values.vectors = m_BuiltinState.vectors[0];
    values.vectorCount = kBuiltinVectorCount;
    values.matrices = m_BuiltinState.matrices[0];
    values.matrixCount = kBuiltinMatrixCount;
}

void GfxThreadableDevice::SetShadersMainThread(const GfxShaderStages&, const ShaderPropertySheet*,
                                               const ShaderPropertySheet*)
{
    ErrorString(kGfxSetShadersMainThreadOnThreadable);
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t type, const void* data, uint32_t size,
                                        ProgramCreationOutput& output)
{
    return ::CreateGpuProgram(MakeGpuProgramFactoryContext(m_Renderer), type, data, size, output);
}

void GfxDevice::ReleaseGpuProgram(GpuProgram* program)
{
    if (program != nullptr)
        VELMO_DELETE(program, kMemGfxDevice);
}

void GfxDevice::ReleaseGPUFenceReference(GPUFence* fence)
{
    if (fence == nullptr || fence->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (fence->nativeFence != nullptr)
        ReleaseGPUFence(fence->nativeFence);
    fence->nativeFence = nullptr;
}
