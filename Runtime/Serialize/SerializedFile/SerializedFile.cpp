#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Cache/FileCacherRead.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/SafeReadTransfer.h"
#include "Runtime/Serialize/Transfer/StreamedReadTransfer.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

using namespace SerializedFileFormat;

SerializedFile::SerializedFile(MemLabelId label) : m_Label(label), m_TypeMatches(label)
{
}

SerializedFile::~SerializedFile() = default;

core::string SerializedFile::GetOpenErrorText(OpenResult result, const char* path)
{
    switch (result)
    {
    case kOpened:
        return core::string();
    case kVersionTooHigh:
        return FormatString(kSerializedFileVersionTooHigh, path);
    default:
        return FormatString(kSerializedFileUnknownError, path);
    }
}

void SerializedFile::LogCorrupt(const core::string& reason) const
{
    ErrorString(FormatString(kSerializedFileCorrupt, m_Path.c_str(), reason.c_str()).c_str());
}

SerializedFile::OpenResult SerializedFile::OpenFile(const core::string& path)
{
    return Open(std::make_unique<FileCacherRead>(m_Label, path, FileCacherRead::kSerializedFileBlockSize, false), path);
}

SerializedFile::OpenResult SerializedFile::Open(std::unique_ptr<CacheReaderBase> reader, const core::string& path)
{
    m_Path = path;
    m_Reader = std::move(reader);
    const uint64_t fileSize = m_Reader->GetFileSize();
    if (fileSize > kMaxFileSize)
    {
        ErrorString(FormatString(kFileTooLarge, path.c_str()).c_str());
        return kOpenFailed;
    }
    if (fileSize < kHeaderSize)
    {
        LogCorrupt(fileSize == 0 ? core::string("it is missing or empty")
                                 : FormatString("it has %llu bytes, fewer than a header",
                                                static_cast<unsigned long long>(fileSize)));
        return kOpenFailed;
    }
    uint8_t headerBytes[kHeaderSize];
    core::string reason;
    if (!m_Reader->ReadDirect(headerBytes, 0, kHeaderSize) || !DecodeSerializedFileHeader(headerBytes, m_Header, reason))
    {
        LogCorrupt(reason.empty() ? core::string("its header could not be read") : reason);
        return kOpenFailed;
    }
    if (m_Header.version > kCurrentVersion)
        return kVersionTooHigh;
    if (m_Header.version == 0 || !CheckSerializedFileHeader(m_Header, fileSize, reason))
    {
        LogCorrupt(reason.empty() ? FormatString("it has format version %u", m_Header.version) : reason);
        return kOpenFailed;
    }
    // The metadata size was checked against the file's size before it is allocated.
    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    metadata.resize_uninitialized(m_Header.metadataSize);
    if (!m_Reader->ReadDirect(metadata.data(), kHeaderSize, metadata.size()) ||
        !DecodeSerializedFileMetadata(metadata.data(), metadata.size(), m_Header, m_Metadata, reason))
    {
        LogCorrupt(reason.empty() ? core::string("its metadata could not be read") : reason);
        return kOpenFailed;
    }
    m_TypeMatches.clear();
    m_TypeMatches.resize_initialized(m_Metadata.types.size(), int8_t(-1));
    return kOpened;
}

int SerializedFile::FindObjectIndex(int64_t pathID) const
{
    const SerializedObjectEntry* begin = m_Metadata.objects.begin();
    const SerializedObjectEntry* end = m_Metadata.objects.end();
    const SerializedObjectEntry* found = std::lower_bound(
        begin, end, pathID, [](const SerializedObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return found != end && found->pathID == pathID ? static_cast<int>(found - begin) : -1;
}

const RuntimeTypeRecord* SerializedFile::GetObjectType(size_t index) const
{
    const int32_t classID = GetClassID(index);
    if (classID == -1 || !HasTypeRegistry())
        return nullptr;
    if (const RuntimeTypeRecord* type = GetTypeRegistry().FindTypeByClassID(classID))
        return type;
    return GetTypeRegistry().FindOrCreatePlaceholder(classID);
}

bool SerializedFile::IsObjectAvailable(int64_t pathID) const
{
    const int index = FindObjectIndex(pathID);
    if (index < 0)
        return false;
    const RuntimeTypeRecord* type = GetObjectType(static_cast<size_t>(index));
    return type != nullptr && !type->isAbstract;
}

bool SerializedFile::CanUseStreamedRead(const SerializedType& type, uint32_t typeIndex, Object& object)
{
    if (!m_Metadata.hasTypeTrees)
        return true;
    if (m_Metadata.byteOrder != kLittleEndian)
        return false;
    const bool perObject = object.HasPerObjectTypeTree();
    if (!perObject && m_TypeMatches[typeIndex] >= 0)
        return m_TypeMatches[typeIndex] == 1;
    TypeTree current(kMemTempAlloc);
    GenerateTypeTree(object, current, kSerializeForFile);
    const bool matches = current.ComputeHash() == type.typeTreeHash;
    if (!perObject)
        m_TypeMatches[typeIndex] = matches ? 1 : 0;
    return matches;
}

bool SerializedFile::ReadObject(size_t index, Object& object, uint32_t flags, TransferReferenceContext* context)
{
    const SerializedObjectEntry& entry = GetObjectEntry(index);
    const SerializedType& type = m_Metadata.types[entry.typeIndex];
    const uint64_t position = uint64_t(m_Header.dataOffset) + entry.byteStart;
    if (m_Metadata.byteOrder == kBigEndian)
        flags |= kSwapEndianess;

    uint64_t end = 0;
    bool failed = false;
    if (CanUseStreamedRead(type, entry.typeIndex, object))
    {
        StreamedReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.SetReferenceContext(context);
        transfer.SetCacheReader(*m_Reader, position, entry.byteSize);
        object.TransferStreamedRead(transfer);
        failed = transfer.HasFailed();
        end = transfer.End();
    }
    else
    {
        SafeReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.SetReferenceContext(context);
        transfer.SetCacheReader(*m_Reader, position, entry.byteSize, type.typeTree);
        object.TransferSafeRead(transfer);
        failed = transfer.HasFailed();
        end = transfer.End();
    }
    if (failed)
        return false;
    if (end != position + entry.byteSize)
    {
        ErrorStringObject(FormatString(kSerializedObjectSizeMismatch, static_cast<long long>(entry.pathID), m_Path.c_str(),
                                       static_cast<unsigned long long>(end - position),
                                       static_cast<unsigned long long>(entry.byteSize))
                              .c_str(),
                          object.GetInstanceID());
        return false;
    }
    return true;
}
