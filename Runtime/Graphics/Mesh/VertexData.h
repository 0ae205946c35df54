#pragma once
// The vertices of a mesh: one 32-byte aligned block holding up to four streams of interleaved vertex
// records, and where each of the eight channels lives in them. The block always has 16 zeroed bytes
// beyond m_DataSize, so code may read whole 16-byte groups at the last vertex of a channel.
//
// Layout rules (kept by every layout operation): inside a stream the channels of its mask are packed in
// increasing channel number without gaps; streams are placed in index order, each used one starting at
// the end of the previous used one rounded up to 16; m_DataSize is the end of the last used stream.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexLayout.h"

// Why the last read of stored vertex data was refused (the owner logs it with its own name).
enum class VertexDataReadError : uint8_t
{
    None = 0,
    BadChannel,
    DataTooSmall,
    DataTooLarge,
};

class VertexData
{
  public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // The stored form: the channel mask, the vertex count, the channel entries (8, 6 or, in the oldest
    // files, 0) and the data bytes. Reads check every entry and the data size against the layout before
    // they allocate; a refused read leaves the object empty and says why in GetReadError.
    static const char* GetTypeString() { return "VertexData"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    VertexDataReadError GetReadError() const { return m_ReadError; }
    int GetReadErrorDetail() const { return m_ReadErrorDetail; }

    // A copy of the source's channels of the mask, in the source's streams and formats.
    void CopyConvert(const VertexData& source, ShaderChannelMask channelMask);
    // Recomputes the layout and m_DataSize for the wanted channels; the block is not touched.
    void RebuildLayout(uint32_t vertexCount, ShaderChannelMask addMask, ShaderChannelMask removeMask,
                       const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair formats[kShaderChannelCount]);
    // RebuildLayout, then keeps, moves or converts the vertices that stay; new bytes are zero.
    void Resize(uint32_t vertexCount, ShaderChannelMask addMask, ShaderChannelMask removeMask,
                const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair formats[kShaderChannelCount]);
    void Swap(VertexData& other);
    // Makes this (empty) object a non-owning view of caller memory holding one channel packed alone.
    void WrapChannelArray(void* data, uint32_t vertexCount, int channel, ChannelFormatPair formatPair);
    // Frees the block, keeping the layout.
    void FreeData();

    void GetChannelFormats(ChannelFormatPair out[kShaderChannelCount]) const;
    void GetStreamMasks(uint32_t out[kMaxVertexStreams]) const;

    const ChannelInfo* GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const VertexStreamDesc* GetStreams() const { return m_Streams; }
    const VertexStreamDesc& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    ShaderChannelMask GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    size_t GetDataSize() const { return m_DataSize; }
    bool IsBatchable() const { return m_Batchable; }
    bool OwnsData() const { return !m_IsView; }
    // The channel's bytes in vertex 0 (null without a block or without the channel) and its stride.
    uint8_t* GetChannelPointer(int channel);
    const uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    // Used by the stored-form reader: frees the block and lays out anew from stored entries (their
    // stream bytes and pairs; stored offsets are not used). Without present entries (or with useChannels
    // false) the layout comes from the mask alone: one stream, default formats.
    void SetLayoutFromStored(ShaderChannelMask mask, uint32_t vertexCount,
                             const ChannelInfo channels[kShaderChannelCount], bool useChannels);
    // Replaces the block by a zero-filled one of size + 16 bytes; m_DataSize becomes size.
    uint8_t* AllocateStoredBlock(size_t size);
    // The bytes the layout needs for m_VertexCount vertices (end of the last used stream).
    size_t ComputeLayoutSize() const;

  private:
    void AllocateBlock();
    void ReleaseBlock();
    void ResetLayout();
    // Whether stored data of that size may be taken for a layout that needs `needed` bytes; records
    // the refusal and empties the layout when not.
    bool AcceptStoredSize(size_t stored, size_t needed);

    ChannelInfo m_Channels[kShaderChannelCount] = {};
    VertexStreamDesc m_Streams[kMaxVertexStreams] = {};
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    ShaderChannelMask m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    size_t m_DataSize = 0;
    bool m_Batchable = true;
    bool m_IsView = false;
    VertexDataReadError m_ReadError = VertexDataReadError::None;
    int m_ReadErrorDetail = 0;
};

// Converts vertexCount vertices of the mask's channels from the source's layout into the destination's.
void CopyVertexDataChannels(uint32_t vertexCount, ShaderChannelMask channelMask, const VertexData& source,
                            VertexData& destination);
// Reverses the bytes of every Float and Float16 component in place (for a file of the other byte order).
void SwapVertexDataEndianness(VertexData& vertexData);
// Sets the mask's channels of vertices [firstVertex, firstVertex + count) to 0xFF (colour) or 0.
void InitializeChannelDefaults(uint32_t firstVertex, uint32_t count, ShaderChannelMask channelMask,
                               VertexData& vertexData);
