#pragma once
// The reader of one serialized file: opens it through a block cache (7168-byte blocks, no prefetching),
// checks and decodes the header and the metadata, and reads objects out of their byte ranges.
//
// An object is read with the streamed read when the file stores no type trees, or when the stored tree of
// its type equals the class's current one (same hash) and the data has this machine's byte order;
// otherwise with the safe read through the stored tree (which also swaps data of the other byte order).
// An object whose read does not end exactly at the end of its stored range, or that runs out of it, is
// reported and counts as not read.
#include <cstdint>
#include <memory>
#include "Runtime/Serialize/SerializedFile/SerializedFileFormat.h"

class CacheReaderBase;
class Object;
class TransferReferenceContext;
struct RuntimeTypeRecord;

class SerializedFile
{
  public:
    enum OpenResult
    {
        kOpened,
        kVersionTooHigh,
        kOpenFailed,
    };

    explicit SerializedFile(MemLabelId label = kMemSerialization);
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at the path through a FileCacherRead.
    OpenResult OpenFile(const core::string& path);
    // Opens any block source (memory in tests and the fuzzer); the file takes ownership of it. A reason
    // for a failure other than the version is logged with the path.
    OpenResult Open(std::unique_ptr<CacheReaderBase> reader, const core::string& path);
    // The text a failed open gives its caller ("Failed to load '<path>' because ..." or "Unknown error
    // occurred while loading '<path>'."); empty for kOpened.
    static core::string GetOpenErrorText(OpenResult result, const char* path);

    const core::string& GetPath() const { return m_Path; }
    const SerializedFileHeader& GetHeader() const { return m_Header; }
    const SerializedFileMetadata& GetMetadata() const { return m_Metadata; }
    size_t GetObjectCount() const { return m_Metadata.objects.size(); }
    const SerializedObjectEntry& GetObjectEntry(size_t index) const { return m_Metadata.objects[index]; }
    // The index of the object with the path id; -1 when the file does not list it.
    int FindObjectIndex(int64_t pathID) const;
    int32_t GetClassID(size_t index) const { return m_Metadata.types[GetObjectEntry(index).typeIndex].classID; }
    // The class of the object: null for class id -1, a placeholder without factory for a class this
    // build does not know.
    const RuntimeTypeRecord* GetObjectType(size_t index) const;
    // The file lists the object with a class that is not abstract.
    bool IsObjectAvailable(int64_t pathID) const;

    // Reads the object's data into an object of its class made by the caller. flags: the transfer flags
    // (kSerializeForFile, kLoadingThread, ...); context: how references are identified and resolved.
    // False when the read failed or did not end at the end of the object's range (reported).
    bool ReadObject(size_t index, Object& object, uint32_t flags, TransferReferenceContext* context);

  private:
    bool CanUseStreamedRead(const SerializedType& type, uint32_t typeIndex, Object& object);
    void LogCorrupt(const core::string& reason) const;

    MemLabelId m_Label;
    core::string m_Path;
    std::unique_ptr<CacheReaderBase> m_Reader;
    SerializedFileHeader m_Header;
    SerializedFileMetadata m_Metadata;
    // Per type: -1 not known yet, 0 the stored tree differs from the class's, 1 it equals it.
    dynamic_array<int8_t> m_TypeMatches;
};
