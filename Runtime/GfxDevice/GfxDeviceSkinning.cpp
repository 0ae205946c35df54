#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSkinning.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
// Waits for the job that computes the matrices, when one is pending.
void SyncSkinningData(SkinningData& data)
{
    if (data.fence.HasGroup())
        SyncFence(data.fence);
}
} // namespace

void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, SkinningData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::SkinOnGPU(GfxBuffer* source, GfxBuffer* skin, GfxBuffer* boneBuffer, GfxBuffer* destination,
                          uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelFlags)
{
    // Vertex formats the kernels do not carry are skinned on the CPU by the caller. The skinning compute
    // program comes with the compute programs of the back ends; until a device has it, nothing is skinned.
    if (GfxSkinningKernelIndex(bonesPerVertex, channelFlags) < 0)
        return;
}

void GfxDevice::UpdateSkinBoneBuffer(GfxBuffer* boneBuffer, SkinningData* data)
{
    if (data == nullptr)
        return;
    SyncSkinningData(*data);
    if (boneBuffer != nullptr)
        SetComputeBufferData(boneBuffer, data->bones.data(), static_cast<uint64_t>(data->GetBoneCount()) * 64, 0);
    data->Release();
}
