#pragma once
// The layout of an archive file ("VelmoFS"), shared by the reader (ArchiveStorageReader) and the
// writer (Tools/ArchiveWriter). docs/formats/archive.md describes it in full; change the two together.
// Every number is big-endian.
//
//   header   signature "VelmoFS" + NUL, format version u32, minimum engine version and engine version
//            (NUL-terminated strings), archive size u64 (from the signature to the end of the archive),
//            info block compressed size u32, info block uncompressed size u32, flags u32
//   info     data CRC-32 u32, block count u32, blocks {uncompressed size u32, compressed size u32,
//            flags u16}, entry count u32, entries {offset u64, size u64, flags u32, name + NUL}
//   data     the blocks back to back; the entries are ranges of their concatenated expanded bytes
//
// The info block follows the header, or ends the archive when kArchiveInfoAtEnd is set.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Signatures: only the first is read; the other three are recognised and refused.
inline constexpr std::string_view kArchiveSignature = "VelmoFS";
inline constexpr std::string_view kArchiveSignatureWeb = "VelmoWeb";
inline constexpr std::string_view kArchiveSignatureRaw = "VelmoRaw";
inline constexpr std::string_view kArchiveSignatureArchive = "VelmoArchive";
inline constexpr std::string_view kArchiveRefusedSignatures[] = {kArchiveSignatureWeb, kArchiveSignatureRaw,
                                                                 kArchiveSignatureArchive};
// The longest signature with its NUL.
inline constexpr size_t kArchiveMaxSignatureSize = 13;
static_assert(kArchiveSignatureArchive.size() + 1 == kArchiveMaxSignatureSize, "the longest signature fits");

inline constexpr uint32_t kArchiveFormatVersion = 1;

// Header flags.
inline constexpr uint32_t kArchiveCompressionMask = 0x3F; // bits 0-5: compression kind of the info block
inline constexpr uint32_t kArchiveInfoAtEnd = 0x80;
inline constexpr uint32_t kArchiveKnownHeaderFlags = kArchiveCompressionMask | kArchiveInfoAtEnd;

// Block flags: bits 0-5 the block's compression kind (CompressionType); no other bit is used.
inline constexpr uint16_t kArchiveBlockCompressionMask = 0x3F;

// Entry flags.
inline constexpr uint32_t kArchiveEntrySerializedFile = 4;

// Sizes of the fixed parts.
inline constexpr size_t kArchiveHeaderTailSize = 8 + 4 + 4 + 4; // after the version strings: archive size, info sizes, flags
inline constexpr size_t kArchiveBlockRecordSize = 4 + 4 + 2;
inline constexpr size_t kArchiveEntryRecordMinSize = 8 + 8 + 4 + 2; // a name of one byte and its NUL
inline constexpr size_t kArchiveInfoFixedSize = 4 + 4 + 4;         // CRC, block count, entry count

// Limits the reader holds every archive to (and the writer refuses to go past).
inline constexpr size_t kArchiveMaxVersionStringSize = 64;          // with the NUL
inline constexpr uint32_t kArchiveMaxBlockSize = 16u * 1024 * 1024; // expanded, and compressed
inline constexpr uint32_t kArchiveMaxInfoSize = 16u * 1024 * 1024;  // expanded
inline constexpr size_t kArchiveMaxEntryNameLength = 255;           // without the NUL
inline constexpr uint32_t kArchiveDefaultBlockSize = 128u * 1024;

// The prefix of the paths the archive file system serves: "archive:/" + directory + "/" + entry name.
inline constexpr std::string_view kArchivePathPrefix = "archive:/";

struct ArchiveHeader
{
    uint32_t formatVersion = kArchiveFormatVersion;
    char minimumEngineVersion[kArchiveMaxVersionStringSize] = {};
    char engineVersion[kArchiveMaxVersionStringSize] = {};
    uint64_t archiveSize = 0;
    uint32_t infoCompressedSize = 0;
    uint32_t infoUncompressedSize = 0;
    uint32_t flags = 0;
};

struct ArchiveBlockRecord
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;
};

// Big-endian stores, for the writer; the reader loads through its bounds-checked cursor.
inline void ArchiveStoreBigEndian(uint8_t* out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

inline uint64_t ArchiveLoadBigEndian(const uint8_t* in, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | in[i];
    return value;
}
