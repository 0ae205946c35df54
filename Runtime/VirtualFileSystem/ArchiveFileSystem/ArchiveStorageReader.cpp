#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMessages.h"

ArchiveStorageReader::ArchiveStorageReader(ArchiveDataSource* source) : m_Source(source), m_Cache(*this) {}

ArchiveStorageReader::~ArchiveStorageReader()
{
    for (IDecompressor* decompressor : m_Decompressors)
        VELMO_DELETE(decompressor, kMemFile);
    VELMO_DELETE(m_Source, kMemFile);
}

void ArchiveStorageReader::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VELMO_DELETE(this, kMemFile);
}

const core::string& ArchiveStorageReader::GetPath() const
{
    return m_Source->GetPath();
}

ArchiveStorageReader* ArchiveStorageReader::OpenFile(std::string_view path, uint64_t byteOffset, uint32_t expectedCrc)
{
    ArchiveFileDataSource* source = VELMO_NEW(ArchiveFileDataSource, kMemFile)();
    if (!source->Open(path, byteOffset))
    {
        ErrorString(FormatString(kArchiveCannotOpen, source->GetPath().c_str()).c_str());
        VELMO_DELETE(source, kMemFile);
        return nullptr;
    }
    return Open(source, expectedCrc);
}

ArchiveStorageReader* ArchiveStorageReader::OpenMemory(const void* bytes, size_t size, uint32_t expectedCrc,
                                                       std::string_view name)
{
    return Open(VELMO_NEW(ArchiveMemoryDataSource, kMemFile)(bytes, size, name), expectedCrc);
}

ArchiveStorageReader* ArchiveStorageReader::Open(ArchiveDataSource* source, uint32_t expectedCrc)
{
    ArchiveStorageReader* reader = VELMO_NEW(ArchiveStorageReader, kMemFile)(source);
    bool ok = ParseArchiveLayout(*source, reader->m_Layout);
    for (size_t i = 0; ok && i < reader->m_Layout.blocks.size(); ++i)
    {
        int kind = reader->m_Layout.blocks[i].compression;
        if (kind != kCompressionNone && reader->m_Decompressors[kind] == nullptr)
            reader->m_Decompressors[kind] = MakeDecompressor(kind, kMemFile);
    }
    if (ok && expectedCrc != 0)
        ok = reader->CheckCrc(expectedCrc);
    if (!ok)
    {
        reader->Release();
        return nullptr;
    }
    return reader;
}

bool ArchiveStorageReader::CheckCrc(uint32_t expectedCrc)
{
    uint32_t crc = CRC32Init();
    std::vector<uint8_t> data;
    std::vector<uint8_t> scratch;
    for (uint32_t block = 0; block < m_Layout.blocks.size(); ++block)
    {
        if (!LoadBlock(block, data, scratch))
        {
            ErrorString(FormatString(kArchiveBlockReadFailed, GetPath().c_str(), block).c_str());
            return false;
        }
        crc = CRC32Update(crc, data.data(), data.size());
    }
    crc = CRC32Final(crc);
    if (crc != expectedCrc)
    {
        ErrorString(FormatString(kArchiveCrcMismatch, GetPath().c_str(), expectedCrc, crc).c_str());
        return false;
    }
    return true;
}

bool ArchiveStorageReader::ReadCompressed(uint32_t index, std::vector<uint8_t>& scratch, const uint8_t*& bytes)
{
    const ArchiveBlock& block = m_Layout.blocks[index];
    bytes = m_Source->View(block.compressedOffset, block.compressedSize);
    if (bytes != nullptr)
        return true;
    if (scratch.size() < block.compressedSize)
        scratch.resize(std::max<size_t>(block.compressedSize, m_Layout.largestCompressedBlockSize));
    bytes = scratch.data();
    return m_Source->Read(block.compressedOffset, block.compressedSize, scratch.data());
}

bool ArchiveStorageReader::Decompress(uint32_t index, const uint8_t* compressed, uint8_t* destination)
{
    const ArchiveBlock& block = m_Layout.blocks[index];
    size_t sourceLength = block.compressedSize;
    size_t length = block.uncompressedSize;
    return m_Decompressors[block.compression]->Decompress(compressed, &sourceLength, destination, &length) &&
           length == block.uncompressedSize;
}

bool ArchiveStorageReader::ExpandBlock(uint32_t index, uint8_t* destination, std::vector<uint8_t>& scratch)
{
    const ArchiveBlock& block = m_Layout.blocks[index];
    if (block.compression == kCompressionNone)
        return m_Source->Read(block.compressedOffset, block.uncompressedSize, destination);
    const uint8_t* compressed = nullptr;
    return ReadCompressed(index, scratch, compressed) && Decompress(index, compressed, destination);
}

bool ArchiveStorageReader::LoadBlock(uint32_t block, std::vector<uint8_t>& data, std::vector<uint8_t>& scratch)
{
    data.resize(m_Layout.blocks[block].uncompressedSize);
    return ExpandBlock(block, data.data(), scratch);
}

bool ArchiveStorageReader::ReadFromBlock(uint32_t index, uint32_t offset, uint32_t size, uint8_t* destination)
{
    const ArchiveBlock& block = m_Layout.blocks[index];
    if (block.compression == kCompressionNone)
        return m_Source->Read(block.compressedOffset + offset, size, destination);
    if (ArchiveCacheSlot* slot = m_Cache.PinIfCached(index))
    {
        std::memcpy(destination, slot->data.data() + offset, size);
        m_Cache.Unpin(slot);
        return true;
    }
    if (offset == 0 && size == block.uncompressedSize)
    {
        // A whole block expands straight into the caller's buffer; only its compressed bytes pass
        // through a slot.
        ArchiveCacheSlot* slot = m_Cache.PinScratch();
        bool ok = ExpandBlock(index, destination, slot->scratch);
        m_Cache.Unpin(slot);
        return ok;
    }
    ArchiveCacheSlot* slot = m_Cache.Pin(index);
    if (slot == nullptr)
        return false;
    std::memcpy(destination, slot->data.data() + offset, size);
    m_Cache.Unpin(slot);
    return true;
}

bool ArchiveStorageReader::ReadEntry(size_t index, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    const ArchiveEntry& entry = m_Layout.entries[index];
    uint64_t done = 0;
    bool ok = true;
    if (position < entry.size)
    {
        uint64_t end = entry.offset + position + std::min(size, entry.size - position);
        uint64_t at = entry.offset + position;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (uint32_t block = at < end ? m_Layout.FindBlock(at) : 0; at < end; ++block)
        {
            const ArchiveBlock& info = m_Layout.blocks[block];
            uint32_t offset = static_cast<uint32_t>(at - info.uncompressedOffset);
            uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(end - at, info.uncompressedSize - offset));
            if (!ReadFromBlock(block, offset, count, out + done))
            {
                ErrorString(FormatString(kArchiveBlockReadFailed, GetPath().c_str(), block).c_str());
                ok = false;
                break;
            }
            at += count;
            done += count;
        }
    }
    if (bytesRead != nullptr)
        *bytesRead = done;
    return ok;
}

core::string GetArchiveMountPoint(const ArchiveStorageReader& reader)
{
    std::string path(kArchivePathPrefix);
    path += reader.GetDirectoryName();
    return core::string(path.c_str());
}
