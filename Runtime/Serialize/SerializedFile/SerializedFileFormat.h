#pragma once
// The serialized file format: the constants, records and limits that the reader (SerializedFile) and the
// writer (Tools/DataWriter) share, and the encoding and decoding of the header and the metadata. The
// layout, with the reasons for it, is written down in docs/formats/serialized-file.md; keep the two in
// step.
//
//   header    20 bytes, big-endian: magic "VSFD", metadata size, file size, format version, data offset
//   metadata  at byte 20, in the byte order named by its first byte: types (class id, script index,
//             type-tree hash, the tree when stored), objects (path id, byte start, byte size, type
//             index), scripts, external files
//   data      from the data offset (16-aligned), one 8-aligned byte range per object
//
// Decoding checks every count, size and offset against the bytes that are there before it allocates or
// reads, and fails with a reason instead.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Runtime/Utilities/Hash128.h"

namespace SerializedFileFormat
{
inline constexpr uint8_t kMagic[4] = {'V', 'S', 'F', 'D'};
inline constexpr uint32_t kHeaderSize = 20;
// The newest format version this reader knows; a higher one is refused with its own message.
inline constexpr uint32_t kCurrentVersion = 1;
// Files of 4 GiB or more do not fit the 32-bit sizes and offsets and are refused.
inline constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;
inline constexpr uint32_t kDataAlignment = 16;
inline constexpr uint32_t kObjectAlignment = 8;
// Paths of external files fit a file entry's 1040-byte buffer with its terminating zero.
inline constexpr size_t kMaxExternalPathLength = 1039;
// A type tree has at most this many nodes (the node depth is one byte, the trees of the engine's
// classes have a few hundred nodes).
inline constexpr uint32_t kMaxTypeTreeNodes = 1u << 20;
inline constexpr uint32_t kStoredNodeSize = 24;

enum ByteOrder : uint8_t
{
    kLittleEndian = 0,
    kBigEndian = 1,
};
} // namespace SerializedFileFormat

struct SerializedFileHeader
{
    uint32_t metadataSize = 0;
    uint32_t fileSize = 0;
    uint32_t version = SerializedFileFormat::kCurrentVersion;
    uint32_t dataOffset = 0;
};

// One class (or script class) of the file's objects.
struct SerializedType
{
    int32_t classID = -1;
    // -1, or the index of the script in the file's script table (script components).
    int16_t scriptIndex = -1;
    // The hash of the type tree the objects were written with (TypeTree::ComputeHash).
    Hash128 typeTreeHash;
    // Only when the file stores type trees.
    TypeTree typeTree;
};

struct SerializedObjectEntry
{
    int64_t pathID = 0;
    // From the data offset.
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    uint32_t typeIndex = 0;
};

// The script object of a script class: (file index, path id) like a reference (0 is this file).
struct SerializedScriptEntry
{
    int32_t fileIndex = 0;
    int64_t pathID = 0;
};

struct SerializedExternalEntry
{
    core::string path;
    uint8_t guid[16] = {};
    int32_t type = 0;
};

struct SerializedFileMetadata
{
    uint8_t byteOrder = SerializedFileFormat::kLittleEndian;
    bool hasTypeTrees = true;
    dynamic_array<SerializedType> types;
    // Sorted by path id, each path id once.
    dynamic_array<SerializedObjectEntry> objects;
    dynamic_array<SerializedScriptEntry> scripts;
    // File id n (n >= 1) of a reference names externals[n - 1].
    dynamic_array<SerializedExternalEntry> externals;
};

// Decodes the 20 header bytes; false with the reason when the magic is wrong. The version is not judged
// here (the caller refuses versions above kCurrentVersion with its own message).
bool DecodeSerializedFileHeader(const uint8_t* bytes, SerializedFileHeader& header, core::string& error);
// Checks the header against the file's real size: the file size it states, the metadata inside the file,
// the data offset after the metadata and aligned.
bool CheckSerializedFileHeader(const SerializedFileHeader& header, uint64_t actualFileSize, core::string& error);
// Decodes the metadata bytes (header.metadataSize of them, read from byte 20); every object range is
// checked against the header's data offset and file size.
bool DecodeSerializedFileMetadata(const uint8_t* bytes, size_t size, const SerializedFileHeader& header,
                                  SerializedFileMetadata& metadata, core::string& error);

// The encodings of the writer. The metadata's byte order is metadata.byteOrder.
void EncodeSerializedFileHeader(const SerializedFileHeader& header, uint8_t* bytes);
void EncodeSerializedFileMetadata(const SerializedFileMetadata& metadata, dynamic_array<uint8_t>& bytes);
