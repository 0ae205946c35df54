#pragma once
// Compute on the OpenGL ES device (OpenGL ES 3.1 and OpenGL 4.3 up): a compute program made of one GLSL
// compute stage, and the memory-barrier bits a dispatch leaves pending until a later read needs them.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GlesApi.h"

class GlesComputeProgram
{
  public:
    explicit GlesComputeProgram(GlesApi& api) : m_Api(api) {}
    ~GlesComputeProgram();
    GlesComputeProgram(const GlesComputeProgram&) = delete;
    GlesComputeProgram& operator=(const GlesComputeProgram&) = delete;

    // Compiles and links the text as a compute stage; false (the driver's log logged) on failure or where
    // the context has no compute.
    bool Create(const char* source, const char* name);
    GLuint GetGLProgram() const { return m_Program; }

  private:
    GlesApi& m_Api;
    GLuint m_Program = 0;
};

// Barrier bits the reads of each kind need after shader writes.
inline constexpr GLbitfield kGlesDrawBarriers = 0x3C2F; // vertex, index, uniform, texture, image, ...
inline constexpr GLbitfield kGlesDispatchBarriers =
    0x382C; // uniform, texture, image, feedback, counter, storage
inline constexpr GLbitfield kGlesBufferReadBarriers =
    GL_BUFFER_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT;

// Pending barriers: writes add bits, a reader issues the pending bits it needs with one glMemoryBarrier.
class GlesBarrierTracker
{
  public:
    void AddPending(GLbitfield bits) { m_Pending |= bits; }
    // Issues the pending bits within `relevant` (none: no call); answers whether a barrier was issued.
    bool Flush(GlesApi& api, GLbitfield relevant);
    GLbitfield GetPending() const { return m_Pending; }
    uint32_t GetIssuedCount() const { return m_Issued; }

  private:
    GLbitfield m_Pending = 0;
    uint32_t m_Issued = 0;
};
