#pragma once
// What the device's GPU skinning entry points take: the per-frame bone matrices of one skinned renderer
// (shared by reference between the renderer and the device, which drops its reference once the matrices are
// uploaded), and a pose buffer, the device object that holds a renderer's uploaded pose.
#include <cstdint>
#include <vector>
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

class SkinningData : public ThreadSharedObject<SkinningData>
{
  public:
    SkinningData(MemLabelId label, uint32_t boneCount) : ThreadSharedObject<SkinningData>(label), bones(boneCount) {}
    uint32_t GetBoneCount() const { return static_cast<uint32_t>(bones.size()); }
    // 4x4 float matrices, 64 bytes each.
    std::vector<Matrix4x4f> bones;
    // The job that computes the matrices, when one is pending; the device waits for it before reading.
    JobFence fence;
};

class GPUSkinPoseBuffer
{
  public:
    virtual ~GPUSkinPoseBuffer() = default;
    virtual uint32_t GetBoneCount() const = 0;
};

// Channel bits the compute skinning kernels handle: positions always, normals and tangents optionally.
inline constexpr uint32_t kGfxSkinChannelPosition = 1u << 0;
inline constexpr uint32_t kGfxSkinChannelNormal = 1u << 1;
inline constexpr uint32_t kGfxSkinChannelTangent = 1u << 7;
// The compute skinning kernel for a vertex format: (bones per vertex / 2) * 4 + 1 with normals + 2 with
// tangents, 0 to 11; -1 for channels without positions or with channels the kernels do not carry, or a
// bone count other than 1, 2 or 4.
inline int GfxSkinningKernelIndex(uint32_t bonesPerVertex, uint32_t channels)
{
    if ((channels & kGfxSkinChannelPosition) == 0 ||
        (channels & ~(kGfxSkinChannelPosition | kGfxSkinChannelNormal | kGfxSkinChannelTangent)) != 0)
        return -1;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return -1;
    return static_cast<int>(bonesPerVertex / 2) * 4 + ((channels & kGfxSkinChannelNormal) != 0 ? 1 : 0) +
           ((channels & kGfxSkinChannelTangent) != 0 ? 2 : 0);
}
// Thread groups of 64 vertices.
inline uint32_t GfxSkinningGroupCount(uint32_t vertexCount)
{
    return (vertexCount + 63) / 64;
}
