// The stored form of VertexData: "m_CurrentChannels", "m_VertexCount", "m_Channels" (a vector of
// ChannelInfo) and "m_DataSize" (TypelessData: a count and that many bytes). The bytes are stored as in
// memory; swapping them for a file of the other byte order is the owner's task.
#include <cstring>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <> struct SerializeTraits<ChannelInfo>
{
    static const char* GetTypeString(const ChannelInfo*) { return "ChannelInfo"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = true;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};

namespace
{
bool TranslateStoredChannels(const ChannelInfo* stored, size_t count, ShaderChannelMask& mask,
                             ChannelInfo out[kShaderChannelCount])
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = ChannelInfo();
    if (count == 8)
        std::memcpy(static_cast<void*>(out), stored, sizeof(ChannelInfo) * 8);
    else if (count == 6)
    {
        // Older files: channels 0-4, then the tangent; a Color-format colour is widened to 4 components.
        std::memcpy(static_cast<void*>(out), stored, sizeof(ChannelInfo) * 5);
        out[static_cast<int>(ShaderChannel::Tangent)] = stored[5];
        ChannelInfo& color = out[static_cast<int>(ShaderChannel::Color)];
        if (color.format == static_cast<uint8_t>(VertexChannelFormat::Color) && color.dimension != 0)
            color.dimension = 4;
    }
    else if (count == 0)
    {
        // Oldest files: bits 0-4 stay, bit 5 (the tangent) moves to bit 7.
        mask = ((mask & 0x1F) | ((mask & 0x20) << 2)) & kAllShaderChannelsMask;
    }
    else
        return false;
    return true;
}

int FindInvalidStoredChannel(const ChannelInfo channels[kShaderChannelCount])
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (info.dimension == 0)
            continue;
        if (info.format >= kVertexChannelFormatCount || info.dimension > 4 || info.stream >= kMaxVertexStreams)
            return c;
    }
    return -1;
}

} // namespace

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    uint32_t mask = m_CurrentChannels;
    uint32_t vertexCount = m_VertexCount;
    transfer.Transfer(mask, "m_CurrentChannels", kHideInEditorMask);
    transfer.Transfer(vertexCount, "m_VertexCount", kHideInEditorMask);
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels", kHideInEditorMask);
    transfer.Align();

    size_t needed = 0;
    if constexpr (TransferFunction::IsReading())
    {
        m_ReadError = VertexDataReadError::None;
        m_ReadErrorDetail = 0;
        ChannelInfo layout[kShaderChannelCount];
        const bool known = TranslateStoredChannels(channels.data(), channels.size(), mask, layout);
        if (!known)
        {
            ErrorString(kMsgUnknownShaderChannelCount);
            mask = 0;
        }
        const int bad = FindInvalidStoredChannel(layout);
        if (bad >= 0)
        {
            m_ReadError = VertexDataReadError::BadChannel;
            m_ReadErrorDetail = bad;
            SetLayoutFromStored(0, 0, layout, false);
        }
        else
            SetLayoutFromStored(mask, vertexCount, layout, known && channels.size() != 0);
        needed = ComputeLayoutSize();
    }

    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        int32_t count = 0;
        transfer.BeginArrayTransfer("m_DataSize", "TypelessData", count, kHideInEditorMask);
        uint8_t element = 0;
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.Align();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        int32_t count = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
        transfer.TransferBasicData(count);
        if (count > 0)
            transfer.WriteDirect(m_Data, static_cast<size_t>(count));
        transfer.Align();
    }
    else if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        int32_t count = 0;
        if (transfer.BeginArrayTransfer("m_DataSize", "TypelessData", count, 1))
        {
            if (AcceptStoredSize(static_cast<size_t>(count), needed))
            {
                uint8_t* block = AllocateStoredBlock(static_cast<size_t>(count));
                for (int32_t i = 0; i < count; ++i)
                    transfer.Transfer(block[i], "data");
            }
            transfer.EndArrayTransfer();
        }
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // The streamed read: the count is checked against the object's bytes left before anything is
        // allocated; a count claiming more fails the cursor (a corrupt file).
        int32_t count = 0;
        transfer.TransferBasicData(count);
        CachedBlockReader& cursor = transfer.GetCachedReader();
        const uint64_t position = cursor.GetPosition();
        const uint64_t left = cursor.GetRangeEnd() > position ? cursor.GetRangeEnd() - position : 0;
        if (cursor.HasFailed() || count < 0 || static_cast<uint64_t>(count) > left)
            cursor.SetPosition(cursor.GetRangeEnd() + 1);
        else if (AcceptStoredSize(static_cast<size_t>(count), needed))
            transfer.ReadDirect(AllocateStoredBlock(static_cast<size_t>(count)), static_cast<size_t>(count));
        else
            cursor.SetPosition(position + static_cast<uint64_t>(count));
        transfer.Align();
    }
}

bool VertexData::AcceptStoredSize(size_t stored, size_t needed)
{
    if (m_ReadError != VertexDataReadError::None)
        return false;
    if (stored < needed || needed > UINT32_MAX)
    {
        // Reads through the layout would pass the end of the block: the vertices load empty.
        m_ReadError = needed > UINT32_MAX ? VertexDataReadError::DataTooLarge : VertexDataReadError::DataTooSmall;
        m_ReadErrorDetail = static_cast<int>(stored > INT32_MAX ? INT32_MAX : stored);
        ChannelInfo none[kShaderChannelCount];
        SetLayoutFromStored(0, 0, none, false);
        return false;
    }
    // A stored size larger than the layout needs is kept as stored.
    return stored != 0 || needed != 0;
}

template void VertexData::Transfer<StreamedWriteTransfer>(StreamedWriteTransfer&);
template void VertexData::Transfer<StreamedReadTransfer>(StreamedReadTransfer&);
template void VertexData::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);
template void VertexData::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void VertexData::Transfer<SafeReadTransfer>(SafeReadTransfer&);
