#pragma once
// The pool of render textures that rendering code needs for a short time: a request by descriptor gets a
// free pooled texture with an equal descriptor or a new one; released textures stay reusable for a few
// frames and are destroyed when nobody asked for them during more than maxAge frames. Main thread only.
#include <cstdint>
#include <list>
#include <map>
#include "Runtime/Graphics/Texture/RenderTexture.h"

class TemporaryRenderTextureManager
{
  public:
    RenderTexture* GetTempBufferFromDesc(const RenderTextureDescriptor& desc);
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t options,
                                 int readWrite, int antiAliasing, int memorylessMode);
    void ReleaseTempBuffer(RenderTexture* texture);
    void GarbageCollect(int maxAge);
    void ReleaseAll();

    int GetCreatedCount() const { return m_CreatedCount; }
    int GetFrame() const { return m_Frame; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetInUseCount() const { return m_InUse.size(); }

  private:
    struct FreeEntry
    {
        int32_t frame;
        int32_t instanceID;
        RenderTextureDescriptor desc;
    };
    std::list<FreeEntry> m_Free;
    std::map<int32_t, RenderTextureDescriptor> m_InUse;
    int32_t m_CreatedCount = 0;
    int32_t m_Frame = 0;
};

TemporaryRenderTextureManager& GetTemporaryRenderTextureManager();
// The size screen-relative requests (width or height below 1) are measured against: the current camera's
// pixel rectangle, answered by the camera layer; false (the request fails) without a current camera.
void SetTemporaryRenderTextureScreenSizeSource(bool (*source)(int& width, int& height));
