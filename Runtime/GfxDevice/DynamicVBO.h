#pragma once
// Dynamic vertex buffers: per-frame geometry (immediate mode, dynamic batches, particles) is written into a
// chunk that the device hands out, then released with the counts actually written and drawn. A chunk
// record is 24 bytes: the vertex and index destinations, the chunk number and the frame flags.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct DynamicVBOChunkHandle
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t chunkID = 0;
    // The counter's frame flags; the top bit marks chunks numbered off the main thread.
    uint32_t frameFlags = 0;
    bool IsValid() const { return vertices != nullptr; }
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24);

class DynamicVBO
{
  public:
    static constexpr uint32_t kOffMainThreadFlag = 0x80000000u;
    explicit DynamicVBO(bool offMainThread = false) : m_OffMainThread(offMainThread) {}
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // A chunk for vertexCount vertices of vertexStride bytes and indexCount indices of indexStride bytes;
    // false (an invalid handle) when refused.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                          uint32_t indexCount, int32_t topology, DynamicVBOChunkHandle* handle) = 0;
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten,
                              uint32_t indicesWritten) = 0;
    // Draws the released chunk with its own topology; ranges (when given) select parts of it.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelMask,
                           const void* vertexDeclaration, const GfxDrawRange* ranges, int32_t rangeCount) = 0;
    virtual void SetFrameToken(uint32_t token) { m_FrameToken = token; }
    uint32_t GetFrameToken() const { return m_FrameToken; }

  protected:
    static bool IsChunkRequestValid(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                    uint32_t indexCount);
    // A new chunk record with its number from the (main or off-main-thread) counter.
    DynamicVBOChunkHandle NewChunkHandle();

  private:
    bool m_OffMainThread;
    uint32_t m_FrameToken = 0;
};

// The generic dynamic vertex buffer over a device's ordinary buffers: a chunk is written into memory of
// its own; releasing it uploads what was written into device buffers, which drawing then binds. A chunk
// of quads without indices is drawn as triangles through indices made for it.
class GenericDynamicVBO : public DynamicVBO
{
  public:
    explicit GenericDynamicVBO(GfxDevice& device);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                  int32_t topology, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten,
                      uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelMask, const void* vertexDeclaration,
                   const GfxDrawRange* ranges, int32_t rangeCount) override;

  private:
    struct Chunk
    {
        uint32_t vertexStride = 0, indexStride = 0, vertexCount = 0, indexCount = 0;
        int32_t topology = 0;
        int32_t drawTopology = 0;
        std::vector<uint8_t> vertexBytes, indexBytes;
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
    };
    void MakeQuadIndices();
    // Copies count items of stride bytes into the device buffer of the target (made or replaced as needed).
    void Upload(GfxBuffer*& buffer, const uint8_t* bytes, uint32_t count, uint32_t stride, uint32_t target);
    // Device buffers of `size` bytes for a target, replaced when too small.
    GfxBuffer* EnsureBuffer(GfxBuffer*& buffer, uint64_t size, uint32_t target, uint32_t stride);

    GfxDevice& m_Device;
    Chunk m_Chunk;
    bool m_ChunkOpen = false;
};

// Chunk numbers handed out so far on and off the main thread.
uint32_t GetDynamicVBOChunkCount(bool offMainThread);
