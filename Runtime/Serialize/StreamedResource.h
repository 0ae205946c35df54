#pragma once
// Bytes that an asset keeps in another file rather than in its own data: texture pixels (StreamingInfo) and
// sound or video data (StreamedResource). In a bundle they live in the entries "<main>.stream" and
// "<main>.sound", named by "archive:/" paths; in the player data, by paths relative to the data folder.
//
// Stored forms: "StreamingInfo" {"offset" unsigned int, "size" unsigned int, "path" string};
// "StreamedResource" {"m_Source" string (aligned), "m_Offset" UInt64, "m_Size" UInt64}. Neither holds
// object references.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

// Reads exactly size bytes at the offset of the file (any path of the engine file system); false, with
// the reason logged, when they cannot all be read.
bool ReadStreamedBytes(const core::string& path, uint64_t offset, uint64_t size, void* buffer);

struct StreamingInfo
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(StreamingInfo)
    static constexpr size_t kMinByteSize = 12;

    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;

    // A texture's pixels are streamed when the path is set.
    bool IsStreamed() const { return !path.empty(); }
    bool ReadBytes(void* buffer) const { return ReadStreamedBytes(path, offset, size, buffer); }
};

struct StreamedResource
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(StreamedResource)
    static constexpr size_t kMinByteSize = 20;

    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool ReadBytes(void* buffer) const { return ReadStreamedBytes(m_Source, m_Offset, m_Size, buffer); }
};

template <class TransferFunction> void StreamingInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(offset, "offset");
    transfer.Transfer(size, "size");
    transfer.Transfer(path, "path");
}

template <class TransferFunction> void StreamedResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Source, "m_Source");
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}
