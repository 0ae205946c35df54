#pragma once
// The threaded client's dynamic vertex buffer. Chunks are written into memory of the client's own; when a
// chunk is released its bytes go once, through the command stream (or directly without a rendering
// thread), into a chunk of the real device's dynamic vertex buffer, and drawing the chunk draws that one.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
  public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                  int32_t topology, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten,
                      uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t channelMask, const void* vertexDeclaration,
                   const GfxDrawRange* ranges, int32_t rangeCount) override;

  private:
    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint8_t> m_Indices;
    uint32_t m_VertexStride = 0, m_IndexStride = 0, m_VertexCapacity = 0, m_IndexCapacity = 0;
    int32_t m_Topology = 0;
    bool m_Open = false;
};

// The real side of a client chunk: fills a chunk of the real device's dynamic vertex buffer with the bytes
// (vertexCount x vertexStride, then indexCount x indexStride) and releases it; the handle drawn later.
DynamicVBOChunkHandle FillRealDynamicVBOChunk(GfxDevice& real, uint32_t vertexStride, uint32_t indexStride,
                                              uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                                              const void* vertices, const void* indices);
