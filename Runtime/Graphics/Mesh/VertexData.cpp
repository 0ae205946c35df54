#include "Runtime/Graphics/Mesh/VertexData.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/ConvertVertexChannels.h"

namespace
{
constexpr size_t kVertexDataAlignment = 32;
// Bytes beyond the data that are always there and zeroed at allocation.
constexpr size_t kVertexDataPadding = 16;

uint8_t* AllocateZeroedVertexBlock(size_t dataSize)
{
    uint8_t* block =
        static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(kMemVertexData, dataSize + kVertexDataPadding, kVertexDataAlignment));
    std::memset(block, 0, dataSize + kVertexDataPadding);
    return block;
}
} // namespace

VertexData::~VertexData()
{
    ReleaseBlock();
}

void VertexData::ReleaseBlock()
{
    if (m_Data && !m_IsView)
        VELMO_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_IsView = false;
}

void VertexData::AllocateBlock()
{
    ReleaseBlock();
    m_Data = AllocateZeroedVertexBlock(m_DataSize);
}

void VertexData::FreeData()
{
    ReleaseBlock();
}

void VertexData::RebuildLayout(uint32_t vertexCount, ShaderChannelMask addMask, ShaderChannelMask removeMask,
                               const uint32_t streamMasks[kMaxVertexStreams],
                               const ChannelFormatPair formats[kShaderChannelCount])
{
    const ShaderChannelMask wanted = ((m_CurrentChannels & ~removeMask) | addMask) & kAllShaderChannelsMask;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStreamDesc& stream = m_Streams[s];
        stream = VertexStreamDesc();
        ShaderChannelMask mask = streamMasks[s] & wanted;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            ChannelInfo& channel = m_Channels[c];
            if (addMask & (1u << c))
            {
                channel.format = PairFormat(formats[c]);
                channel.dimension = PairDimension(formats[c]);
            }
            if (channel.dimension == 0)
            {
                // A channel without components is no channel: keep "present exactly when dimension > 0".
                mask &= ~(1u << c);
                continue;
            }
            channel.stream = static_cast<uint8_t>(s);
            channel.offset = static_cast<uint8_t>(stride);
            stride = (stride + channel.ByteSize()) & 0xFF;
        }
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        stream.channelMask = mask;
        stream.stride = static_cast<uint8_t>(stride);
        running = (running + 15) & ~uint64_t(15);
        stream.offset = static_cast<uint32_t>(running);
        running += uint64_t(stride) * vertexCount;
        m_VertexSize += stride;
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = ChannelInfo();
    m_DataSize = static_cast<size_t>(running);
    m_Batchable = IsVertexLayoutBatchable(m_Channels);
}

size_t VertexData::ComputeLayoutSize() const
{
    uint64_t end = 0;
    for (const VertexStreamDesc& stream : m_Streams)
        if (stream.channelMask != 0)
            end = std::max<uint64_t>(end, uint64_t(stream.offset) + uint64_t(stream.stride) * m_VertexCount);
    return static_cast<size_t>(end);
}

void VertexData::Resize(uint32_t vertexCount, ShaderChannelMask addMask, ShaderChannelMask removeMask,
                        const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormatPair formats[kShaderChannelCount])
{
    ChannelInfo oldChannels[kShaderChannelCount];
    VertexStreamDesc oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const bool oldIsView = m_IsView;
    const ShaderChannelMask oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const size_t oldDataSize = m_DataSize;

    RebuildLayout(vertexCount, addMask, removeMask, streamMasks, formats);

    if (vertexCount == 0)
    {
        ReleaseBlock();
        return;
    }
    const bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    if (oldData && !oldIsView && sameLayout)
    {
        m_Data = static_cast<uint8_t*>(
            VELMO_REALLOC_ALIGNED(kMemVertexData, oldData, m_DataSize + kVertexDataPadding, kVertexDataAlignment));
        // The grown part and the padding are zero (when shrinking, only the padding).
        const size_t zeroFrom = std::min(oldDataSize, m_DataSize);
        std::memset(m_Data + zeroFrom, 0, m_DataSize + kVertexDataPadding - zeroFrom);
        return;
    }
    uint8_t* block = AllocateZeroedVertexBlock(m_DataSize);
    if (oldData)
        ConvertVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels,
                              oldData, m_Streams, m_Channels, block);
    if (oldData && !oldIsView)
        VELMO_FREE(kMemVertexData, oldData);
    m_Data = block;
    m_IsView = false;
}

void VertexData::CopyConvert(const VertexData& source, ShaderChannelMask channelMask)
{
    ReleaseBlock();
    ResetLayout();
    uint32_t masks[kMaxVertexStreams];
    ChannelFormatPair formats[kShaderChannelCount];
    source.GetStreamMasks(masks);
    source.GetChannelFormats(formats);
    RebuildLayout(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, masks, formats);
    AllocateBlock();
    if (!source.m_Data)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexDataChannels(m_VertexCount, m_CurrentChannels, source, *this);
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Batchable, other.m_Batchable);
    std::swap(m_IsView, other.m_IsView);
}

void VertexData::WrapChannelArray(void* data, uint32_t vertexCount, int channel, ChannelFormatPair formatPair)
{
    ReleaseBlock();
    ResetLayout();
    const uint8_t size = PairByteSize(formatPair);
    m_Data = static_cast<uint8_t*>(data);
    m_IsView = true;
    m_VertexCount = vertexCount;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = size;
    m_VertexSize = size;
    m_DataSize = size_t(vertexCount) * size;
    m_Channels[channel].format = PairFormat(formatPair);
    m_Channels[channel].dimension = PairDimension(formatPair);
    m_Batchable = IsVertexLayoutBatchable(m_Channels);
}

void VertexData::ResetLayout()
{
    // Resets every layout field; the block was released by the caller.
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (VertexStreamDesc& stream : m_Streams)
        stream = VertexStreamDesc();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_Batchable = true;
}

void VertexData::GetChannelFormats(ChannelFormatPair out[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = static_cast<ChannelFormatPair>(m_Channels[c].format | (m_Channels[c].dimension << 8));
}

void VertexData::GetStreamMasks(uint32_t out[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

uint8_t* VertexData::GetChannelPointer(int channel)
{
    if (!m_Data || !m_Channels[channel].IsValid())
        return nullptr;
    return m_Data + m_Streams[m_Channels[channel].stream].offset + m_Channels[channel].offset;
}

const uint8_t* VertexData::GetChannelPointer(int channel) const
{
    return const_cast<VertexData*>(this)->GetChannelPointer(channel);
}

void VertexData::SetLayoutFromStored(ShaderChannelMask mask, uint32_t vertexCount,
                                     const ChannelInfo channels[kShaderChannelCount], bool useChannels)
{
    ReleaseBlock();
    ResetLayout();
    ShaderChannelMask present = 0;
    uint32_t streamMasks[kMaxVertexStreams] = {};
    ChannelFormatPair formats[kShaderChannelCount] = {};
    if (useChannels)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (channels[c].dimension == 0)
                continue;
            present |= 1u << c;
            streamMasks[channels[c].stream & 3] |= 1u << c;
            formats[c] = static_cast<ChannelFormatPair>(channels[c].format | (channels[c].dimension << 8));
        }
    }
    if (present)
        RebuildLayout(vertexCount, present, ~present, streamMasks, formats);
    else
        RebuildLayout(vertexCount, mask, ~mask, kSingleStreamMasks, kDefaultChannelFormats);
}

uint8_t* VertexData::AllocateStoredBlock(size_t size)
{
    ReleaseBlock();
    m_DataSize = size;
    m_Data = AllocateZeroedVertexBlock(size);
    return m_Data;
}

void CopyVertexDataChannels(uint32_t vertexCount, ShaderChannelMask channelMask, const VertexData& source,
                            VertexData& destination)
{
    if (!source.GetDataPtr() || !destination.GetDataPtr())
        return;
    ConvertVertexChannels(vertexCount, channelMask, source.GetStreams(), source.GetChannels(), source.GetDataPtr(),
                          destination.GetStreams(), destination.GetChannels(), destination.GetDataPtr());
}

void SwapVertexDataEndianness(VertexData& vertexData)
{
    uint8_t* data = vertexData.GetDataPtr();
    if (!data)
        return;
    const uint32_t count = vertexData.GetVertexCount();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamDesc& stream = vertexData.GetStream(s);
        if (stream.stride == 0 || count == 0)
            continue;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(stream.channelMask & (1u << c)))
                continue;
            const ChannelInfo& channel = vertexData.GetChannel(c);
            int componentSize;
            if (channel.format == static_cast<uint8_t>(VertexChannelFormat::Float))
                componentSize = 4;
            else if (channel.format == static_cast<uint8_t>(VertexChannelFormat::Float16))
                componentSize = 2;
            else
                continue;
            uint8_t* record = data + stream.offset + channel.offset;
            for (uint32_t v = 0; v < count; ++v, record += stream.stride)
                for (int i = 0; i < channel.dimension; ++i)
                    std::reverse(record + i * componentSize, record + (i + 1) * componentSize);
        }
    }
}

void InitializeChannelDefaults(uint32_t firstVertex, uint32_t count, ShaderChannelMask channelMask,
                               VertexData& vertexData)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        uint8_t* p = vertexData.GetChannelPointer(c);
        if (!p)
            continue;
        const uint32_t stride = vertexData.GetChannelStride(c);
        const uint8_t size = vertexData.GetChannel(c).ByteSize();
        const int fill = c == static_cast<int>(ShaderChannel::Color) ? 0xFF : 0;
        p += size_t(firstVertex) * stride;
        for (uint32_t v = 0; v < count; ++v, p += stride)
            std::memset(p, fill, size);
    }
}
