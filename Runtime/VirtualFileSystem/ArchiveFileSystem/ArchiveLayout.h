#pragma once
// The parsed header, block table and directory of an archive. ParseArchiveLayout checks every size,
// offset and count against the bytes that exist before it allocates or reads anything, and refuses the
// archive with one logged message (ArchiveMessages.h) when one does not hold.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFormat.h"

class ArchiveDataSource;

struct ArchiveBlock
{
    uint64_t uncompressedOffset; // in the concatenated expanded data
    uint64_t compressedOffset;   // from the start of the archive
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    int compression;
};

struct ArchiveEntry
{
    std::string name;
    uint64_t offset; // in the concatenated expanded data
    uint64_t size;
    uint32_t flags;
};

struct ArchiveLayout
{
    ArchiveHeader header;
    uint32_t storedDataCrc = 0;
    uint64_t uncompressedDataSize = 0;
    std::vector<ArchiveBlock> blocks;
    std::vector<ArchiveEntry> entries;
    // Entry indices in the order of their names, for look-ups.
    std::vector<uint32_t> entriesByName;
    uint32_t largestBlockSize = 0;
    uint32_t largestCompressedBlockSize = 0;

    // The entry of that name, or -1.
    int FindEntry(std::string_view name) const;
    // The block that holds the byte at that offset of the expanded data (the offset must be inside it).
    uint32_t FindBlock(uint64_t uncompressedOffset) const;
};

// Reads the archive that starts at the source's first byte.
bool ParseArchiveLayout(ArchiveDataSource& source, ArchiveLayout& layout);

// Entry names are relative paths: not empty, at most kArchiveMaxEntryNameLength bytes, no leading,
// trailing or doubled "/", no "." or ".." component, no backslash (paths of the file system use "/"
// only). The first entry names the archive's directory and is a single component.
bool IsValidArchiveEntryName(std::string_view name, bool isFirstEntry);
