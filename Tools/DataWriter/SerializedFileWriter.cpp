#include "Tools/DataWriter/SerializedFileWriter.h"
#include <cstdio>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Cache/MemoryCacheWriter.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Transfer/StreamedWriteTransfer.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

using namespace SerializedFileFormat;

void SerializedWriteSession::Assign(int instanceID, const core::string& path, int64_t localID)
{
    m_Locations[instanceID] = Location{path, localID};
}

const SerializedWriteSession::Location* SerializedWriteSession::Find(int instanceID) const
{
    auto found = m_Locations.find(instanceID);
    return found != m_Locations.end() ? &found->second : nullptr;
}

SerializedFileWriter::SerializedFileWriter(SerializedWriteSession& session, const core::string& path,
                                           const SerializedFileWriteOptions& options)
    : m_Session(session), m_Path(path), m_Options(options), m_Externals(kMemTempAlloc)
{
}

int64_t SerializedFileWriter::AddObject(Object& object, int64_t localID)
{
    if (localID == 0)
        localID = m_Objects.empty() ? 1 : m_Objects.rbegin()->first + 1;
    m_Objects[localID] = &object;
    m_Session.Assign(object.GetInstanceID(), m_Path, localID);
    return localID;
}

void SerializedFileWriter::InstanceIDToFileIdentifier(int instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    const SerializedWriteSession::Location* location = instanceID != 0 ? m_Session.Find(instanceID) : nullptr;
    if (location == nullptr)
        return;
    pathID = location->localID;
    if (location->path == m_Path)
        return;
    for (size_t i = 0; i < m_Externals.size(); ++i)
        if (m_Externals[i] == location->path)
        {
            fileID = static_cast<int32_t>(i + 1);
            return;
        }
    m_Externals.push_back(location->path);
    fileID = static_cast<int32_t>(m_Externals.size());
}

bool SerializedFileWriter::SerializeObject(Object& object, TypeTree& tree, dynamic_array<uint8_t>& data)
{
    GenerateTypeTree(object, tree, kSerializeForFile);
    // With an alteration the document re-encodes the data in the file's byte order; otherwise the
    // engine's streamed write produces it directly.
    const bool swapHere = m_Options.bigEndian && !m_Options.alterObject;
    MemoryCacheWriter writer(data);
    StreamedWriteTransfer transfer(swapHere ? kSerializeForFile | kSwapEndianess : kSerializeForFile);
    transfer.SetReferenceContext(this);
    transfer.SetCacheWriter(writer);
    object.TransferStreamedWrite(transfer);
    if (!transfer.CompleteWriting())
        return false;
    if (!m_Options.alterObject)
        return true;
    TypeTreeDocument document;
    if (!document.Load(tree, data.data(), data.size(), false))
    {
        ErrorString(FormatString("The data writer could not decode the data of object %d with its own type tree",
                                 object.GetInstanceID())
                        .c_str());
        return false;
    }
    m_Options.alterObject(object, document);
    return document.Save(tree, data, m_Options.bigEndian);
}

uint32_t SerializedFileWriter::FindOrAddType(int32_t classID, TypeTree& tree, SerializedFileMetadata& metadata)
{
    const Hash128 hash = tree.ComputeHash();
    for (size_t i = 0; i < metadata.types.size(); ++i)
        if (metadata.types[i].classID == classID && metadata.types[i].typeTreeHash == hash)
            return static_cast<uint32_t>(i);
    SerializedType& type = metadata.types.emplace_back();
    type.classID = classID;
    type.typeTreeHash = hash;
    type.typeTree = tree;
    return static_cast<uint32_t>(metadata.types.size() - 1);
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& bytes)
{
    SerializedFileMetadata metadata;
    metadata.byteOrder = m_Options.bigEndian ? kBigEndian : kLittleEndian;
    metadata.hasTypeTrees = m_Options.typeTrees;
    m_Externals.clear();

    dynamic_array<uint8_t> data(kMemTempAlloc);
    dynamic_array<uint8_t> objectBytes(kMemTempAlloc);
    for (const auto& [localID, object] : m_Objects)
    {
        TypeTree tree(kMemTempAlloc);
        objectBytes.clear();
        if (!SerializeObject(*object, tree, objectBytes))
            return false;
        while (data.size() % kObjectAlignment != 0)
            data.push_back(0);
        if (data.size() + objectBytes.size() > kMaxFileSize)
        {
            ErrorString(FormatString(kFileTooLargeToWrite, m_Path.c_str()).c_str());
            return false;
        }
        SerializedObjectEntry& entry = metadata.objects.emplace_back();
        entry.pathID = localID;
        entry.byteStart = static_cast<uint32_t>(data.size());
        entry.byteSize = static_cast<uint32_t>(objectBytes.size());
        entry.typeIndex = FindOrAddType(object->GetClassID(), tree, metadata);
        data.append(objectBytes.begin(), objectBytes.end());
    }
    for (const core::string& path : m_Externals)
        metadata.externals.emplace_back().path = path;

    dynamic_array<uint8_t> metadataBytes(kMemTempAlloc);
    EncodeSerializedFileMetadata(metadata, metadataBytes);
    SerializedFileHeader header;
    header.version = m_Options.formatVersion;
    header.metadataSize = static_cast<uint32_t>(metadataBytes.size());
    const uint64_t dataOffset = (kHeaderSize + metadataBytes.size() + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
    const uint64_t fileSize = dataOffset + data.size();
    if (fileSize > kMaxFileSize)
    {
        ErrorString(FormatString(kFileTooLargeToWrite, m_Path.c_str()).c_str());
        return false;
    }
    header.dataOffset = static_cast<uint32_t>(dataOffset);
    header.fileSize = static_cast<uint32_t>(fileSize);

    bytes.clear();
    bytes.resize_initialized(static_cast<size_t>(fileSize), 0);
    EncodeSerializedFileHeader(header, bytes.data());
    memcpy(bytes.data() + kHeaderSize, metadataBytes.data(), metadataBytes.size());
    if (!data.empty())
        memcpy(bytes.data() + dataOffset, data.data(), data.size());
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* filePath)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!Write(bytes))
        return false;
    FILE* file = fopen(filePath, "wb");
    if (file == nullptr)
    {
        ErrorString(FormatString("The data writer could not create '%s'", filePath).c_str());
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = fclose(file) == 0;
    if (!written || !closed)
        ErrorString(FormatString("The data writer could not write '%s'", filePath).c_str());
    return written && closed;
}
