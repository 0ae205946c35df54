#pragma once
// The bone matrices of one skinned renderer that skins with the compute path, in a device buffer sized
// for its bone count (64 bytes a bone, one 4x4 float matrix), re-created when the count changes.
#include <cstdint>

class GfxDevice;
class GfxBuffer;

class SkinBoneBuffer
{
  public:
    explicit SkinBoneBuffer(GfxDevice& device) : m_Device(device) {}
    ~SkinBoneBuffer() { Release(); }
    SkinBoneBuffer(const SkinBoneBuffer&) = delete;
    SkinBoneBuffer& operator=(const SkinBoneBuffer&) = delete;

    // Makes sure the buffer holds boneCount matrices, then uploads them (boneCount * 64 bytes).
    void Update(uint32_t boneCount, const void* boneMatrices);
    // Deletes the buffer, if any.
    void Release();

    uint32_t GetBoneCount() const { return m_BoneCount; }
    GfxBuffer* GetBuffer() const { return m_Buffer; }

  private:
    GfxDevice& m_Device;
    uint32_t m_BoneCount = 0;
    GfxBuffer* m_Buffer = nullptr;
};
