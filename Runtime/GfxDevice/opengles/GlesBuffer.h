#pragma once
// A vertex, index or compute buffer of the OpenGL ES back end: one GL buffer object. Static buffers take
// their contents once (GL_STATIC_DRAW), others are dynamic. Writes between BeginWrite and EndWrite go to the
// mapped range where GL maps buffers, else to a CPU copy that EndWrite uploads (OpenGL ES 2.0).
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

class GlesBuffer : public GfxBuffer
{
  public:
    GlesBuffer(GlesApi& api, const GfxBufferDesc& desc);
    ~GlesBuffer() override;

    // The GL target a buffer of these target bits binds to.
    static GLenum TargetFor(uint32_t targetBits);
    // Usage hint of a buffer of this usage (0: static).
    static GLenum UsageFor(uint32_t usage);

    GLuint GetGLName() const { return m_Name; }
    GLenum GetGLTarget() const { return m_Target; }
    // Replaces the whole contents (null data: storage only).
    void Update(const void* data);
    // A writable window of [offset, offset + size), null when out of range.
    void* BeginWrite(uint64_t offset, uint64_t size);
    // Keeps the first bytesWritten bytes of the open window (the rest of the window keeps its contents).
    void EndWrite(uint64_t bytesWritten);

  private:
    GlesApi& m_Api;
    GLuint m_Name = 0;
    GLenum m_Target;
    std::vector<uint8_t> m_Staging;
    void* m_Mapped = nullptr;
    uint64_t m_WriteOffset = 0;
    uint64_t m_WriteSize = 0;
    bool m_Writing = false;
};
