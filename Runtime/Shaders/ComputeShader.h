#pragma once
// The compute shader asset (class 72): compiled compute programs in several variants (one per renderer,
// and per API level on OpenGL), each a list of kernels and the constant buffers they share. On load the
// variant that suits the running device is chosen, every kernel becomes a device compute program, and the
// device gets one buffer per constant buffer. Values, textures and buffers set on the asset are kept on
// the CPU side and handed to the device right before each dispatch.
//
// Stored form after the named-object part: "variants", each "targetRenderer", "targetLevel", "kernels",
// "constantBuffers", "resourcesResolved" (see ComputeShaderTransfer.cpp).
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"

struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;
    bool operator==(const ComputeShaderVariant&) const = default;
};

// The runtime state of one kernel: its program and its binding tables (32 entries each, indexed like the
// kernel's lists).
struct ComputeShaderKernelState
{
    GfxComputeProgram* program = nullptr;
    int32_t cbBindPoints[kMaxComputeConstantBuffers];
    int textureCount = 0;
    int32_t textureBindPoints[kMaxComputeKernelResources] = {};
    uint32_t textureIDs[kMaxComputeKernelResources] = {};
    int32_t textureDimensions[kMaxComputeKernelResources];
    int samplerCount = 0;
    uint32_t samplers[kMaxComputeKernelResources] = {};
    int inBufferCount = 0;
    int32_t inBufferBindPoints[kMaxComputeKernelResources] = {};
    ComputeBufferCounter inBufferCounters[kMaxComputeKernelResources];
    uint32_t inBufferIDs[kMaxComputeKernelResources] = {};
    int outCount = 0;
    int32_t outBindPoints[kMaxComputeKernelResources] = {};
    ComputeBufferCounter outCounters[kMaxComputeKernelResources];
    uint32_t outBufferIDs[kMaxComputeKernelResources] = {};
    uint32_t outTextureIDs[kMaxComputeKernelResources] = {};
    int32_t outTextureDimensions[kMaxComputeKernelResources];
    std::vector<ComputeShaderUniform> uniforms;
    ComputeShaderKernelState();
};

// The renderer argument that means the running device.
inline constexpr int32_t kComputeRendererRunningDevice = 24;

class ComputeShader : public NamedObject
{
    VELMO_DECLARE_OBJECT(ComputeShader, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;
    void CleanupBeforeDelete() override;
    // Releases what an earlier load made, then builds the kernels for the running device.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    // The variant for a renderer and level (renderer 24: the running device, with a fallback to the
    // highest lower level of its family); an empty one is appended when none fits.
    ComputeShaderVariant& GetCompatibleVariant(int32_t renderer, int32_t level);
    ComputeShaderVariant& GetCompatibleVariant();

    // -1 (logged) when no kernel has the name.
    int FindKernel(int32_t nameID);
    bool HasKernel(int32_t nameID);
    bool GetKernelThreadGroupSizes(uint32_t kernel, uint32_t& x, uint32_t& y, uint32_t& z);
    int GetKernelCount() const { return static_cast<int>(m_KernelStates.size()); }
    const ComputeShaderKernelState& GetKernelState(int kernel) const { return m_KernelStates[kernel]; }

    bool SetValueParam(int32_t nameID, uint32_t byteCount, const void* data);
    bool SetTextureParam(uint32_t kernel, int32_t nameID, uint32_t textureID, int32_t dimension);
    bool SetBufferParam(uint32_t kernel, int32_t nameID, uint32_t bufferID);
    bool DispatchComputeShader(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z);
    bool DispatchComputeShaderIndirect(uint32_t kernel, uint32_t argumentBufferID, uint32_t argumentOffset);

    void CreateKernels();
    void DestroyKernels();
    void ReleaseGpuResources();

    // The current constant-buffer values and which buffers the device has not received yet.
    const std::vector<uint8_t>& GetConstantBufferData() const { return m_CBData; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    int32_t GetConstantBufferOffset(int i) const { return m_CBOffsets[i]; }

  private:
    bool PrepareDispatch(uint32_t kernel);
    void ClearDispatchedDirtyBits(uint32_t kernel);
    std::vector<ComputeShaderVariant> m_Variants;
    std::vector<ComputeShaderKernelState> m_KernelStates;
    std::vector<uint8_t> m_CBData;
    uint32_t m_DirtyMask = 0;
    int m_CBCount = 0;
    int32_t m_CBOffsets[kMaxComputeConstantBuffers] = {};
    int32_t m_CBSizes[kMaxComputeConstantBuffers] = {};
    uint32_t m_CBHandles[kMaxComputeConstantBuffers] = {};
};
