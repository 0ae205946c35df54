#pragma once
// Writes archives ("VelmoFS", the layout of ArchiveFormat.h): entries packed back to back into one
// stream of bytes, cut into blocks of a chosen size, each block compressed by a chosen kind; a prefix of
// arbitrary bytes may come first, so that the archive starts at an offset of its file. The same input
// gives the same bytes.
//
// Entries need valid, unique names (IsValidArchiveEntryName), and there must be at least one. For tests
// it also writes what the reader must refuse: another signature (the header alone), another
// format version, blocks larger than the reader accepts, and header, block and entry records edited
// after they were computed (wrong sizes, overlapping entries, no entries).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLayout.h"

struct ArchiveWriterOptions
{
    // Expanded bytes per block (the last block may be shorter).
    uint32_t blockSize = kArchiveDefaultBlockSize;
    // The compression kind of each block in turn: block i takes blockCompression[i % size].
    std::vector<int> blockCompression = {kCompressionLz4HC};
    int infoCompression = kCompressionLz4;
    bool infoAtEnd = false;
    // LZMA encoder level, 0 (fastest) to 9.
    int lzmaLevel = 5;
    // Bytes written before the archive.
    std::string prefix;
    std::string minimumEngineVersion = "1.0.0";
    std::string engineVersion = "1.0.0";
    // Stores the CRC-32 of the expanded data in the info block (0 otherwise).
    bool recordCrc = true;

    // Faults, for tests of the reader.
    std::string signature = std::string(kArchiveSignature);
    uint32_t formatVersion = kArchiveFormatVersion;
    bool allowOversizedBlocks = false;
    std::function<void(std::vector<ArchiveBlockRecord>&)> editBlocks;
    std::function<void(std::vector<ArchiveEntry>&)> editEntries;
    std::function<void(ArchiveHeader&)> editHeader;
};

class ArchiveWriter
{
  public:
    explicit ArchiveWriter(ArchiveWriterOptions options = ArchiveWriterOptions()) : m_Options(std::move(options)) {}

    void AddEntry(std::string_view name, std::string_view bytes, uint32_t flags = 0);

    // The whole file: the prefix, then the archive. False (logged) when an option is out of range or a
    // block cannot be compressed.
    bool Write(std::vector<uint8_t>& out);
    bool WriteFile(const std::string& path);

    // The CRC-32 of the expanded data of the archive (what a loader passes to check it).
    uint32_t GetDataCrc() const;
    // The expanded data: the entries' bytes back to back.
    const std::vector<uint8_t>& GetData() const { return m_Data; }

  private:
    bool CompressBlock(int kind, const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) const;

    ArchiveWriterOptions m_Options;
    std::vector<ArchiveEntry> m_Entries;
    std::vector<uint8_t> m_Data;
};

// Compresses one buffer into an LZMA block: the 5 property bytes, then the raw stream without an end
// marker (the block's expanded size is known from its table). False when the encoder fails.
bool CompressLzmaBlock(const void* bytes, size_t size, int level, std::vector<uint8_t>& out);
