#pragma once
// An opened archive ("VelmoFS"): its directory of entries and their bytes, expanded block by block on
// demand through a small block cache. Reference-counted: made with one reference, destroyed when the
// last is released. Entries may be read from several threads at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLayout.h"

class ArchiveDataSource;

class ArchiveStorageReader : private ArchiveBlockLoader
{
  public:
    // Opens the archive that starts at the byte offset of the file (a path of the engine file system).
    // With a CRC other than 0, the CRC-32 of the archive's expanded data must equal it. Null, with the
    // reason logged, when the archive cannot be read or is refused.
    static ArchiveStorageReader* OpenFile(std::string_view path, uint64_t byteOffset, uint32_t expectedCrc);
    // The same over a copy of the bytes; the name stands for the archive in messages.
    static ArchiveStorageReader* OpenMemory(const void* bytes, size_t size, uint32_t expectedCrc, std::string_view name);

    void AddRef() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    size_t GetEntryCount() const { return m_Layout.entries.size(); }
    const ArchiveEntry& GetEntry(size_t index) const { return m_Layout.entries[index]; }
    // The entry of that name, or -1.
    int FindEntry(std::string_view name) const { return m_Layout.FindEntry(name); }
    // The archive's directory name: the name of its first entry.
    const std::string& GetDirectoryName() const { return m_Layout.entries[0].name; }
    const ArchiveLayout& GetLayout() const { return m_Layout; }
    const core::string& GetPath() const;

    // Reads up to size bytes of the entry from the position into the buffer; fewer at the end of the
    // entry, none from the end on. False (logged) when a block cannot be read or expanded.
    bool ReadEntry(size_t entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);

    // Called by Release for the last reference; nothing else destroys a reader.
    ~ArchiveStorageReader();

  private:
    explicit ArchiveStorageReader(ArchiveDataSource* source);
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    static ArchiveStorageReader* Open(ArchiveDataSource* source, uint32_t expectedCrc);
    bool CheckCrc(uint32_t expectedCrc);
    bool LoadBlock(uint32_t block, std::vector<uint8_t>& data, std::vector<uint8_t>& scratch) override;
    // The block's compressed bytes: in place when the source holds them in memory, else read into
    // scratch.
    bool ReadCompressed(uint32_t block, std::vector<uint8_t>& scratch, const uint8_t*& bytes);
    // Expands the compressed bytes of the block into exactly its size at destination.
    bool Decompress(uint32_t block, const uint8_t* compressed, uint8_t* destination);
    bool ExpandBlock(uint32_t block, uint8_t* destination, std::vector<uint8_t>& scratch);
    // Copies size bytes of the block from the offset inside it.
    bool ReadFromBlock(uint32_t block, uint32_t offset, uint32_t size, uint8_t* destination);

    std::atomic<int> m_References{1};
    ArchiveDataSource* m_Source;
    ArchiveLayout m_Layout;
    // One per compression kind the blocks use (null for none); they keep no state between calls.
    IDecompressor* m_Decompressors[kCompressionLz4HC + 1] = {};
    ArchiveBlockCache m_Cache;
};

// "archive:/" followed by the archive's directory name.
core::string GetArchiveMountPoint(const ArchiveStorageReader& reader);
