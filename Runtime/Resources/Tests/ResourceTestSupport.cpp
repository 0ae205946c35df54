#include "Runtime/Resources/Tests/ResourceTestSupport.h"
#include <cstdlib>
#include <filesystem>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Resources/DefaultResourcesContent.h"
#include "Runtime/Resources/DefaultResourcesPaths.h"
#include "Runtime/Resources/ResourceMessages.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"
#include "Runtime/Serialize/Transfer/StreamedReadTransfer.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"
#include "Tools/DataWriter/PlayerData/PlayerDataWriter.h"

StoredBytes& StoredBytes::Int32(int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    return *this;
}

StoredBytes& StoredBytes::Byte(uint8_t value)
{
    bytes.push_back(value);
    return *this;
}

StoredBytes& StoredBytes::String(const std::string& text)
{
    Int32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Pad();
}

StoredBytes& StoredBytes::Reference(int instanceID)
{
    return Int32(instanceID).Int32(0).Int32(0);
}

StoredBytes& StoredBytes::Pad()
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return *this;
}

bool ReadStoredBytes(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryFileReader source(bytes.data(), bytes.size(), "stored bytes", 16);
    StreamedReadTransfer transfer(0, kMemBaseObject);
    transfer.SetCacheReader(source, 0, bytes.size());
    object.TransferStreamedRead(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == bytes.size() && !failed;
}

std::vector<uint8_t> WriteStoredBytes(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBytes(object, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void PlayerDataTest::SetUp()
{
    char folder[] = "/tmp/velmo-resources-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_Folder = folder;
    m_PreviousManager = SetPersistentManager(&m_Manager);
    RemapDefaultResourcesPaths(m_Manager, m_Folder.c_str());
}

void PlayerDataTest::TearDown()
{
    for (const std::string& path : m_StoredPaths)
    {
        dynamic_array<int> loaded(kMemTempAlloc);
        m_Manager.CollectFileObjectIDs(path.c_str(), loaded);
        for (int instanceID : loaded)
            Object::DeleteObject(FindLiveObject(instanceID));
    }
    SetPersistentManager(m_PreviousManager);
    std::filesystem::remove_all(m_Folder);
}

void PlayerDataTest::WriteFile(const char* storedPath, const char* fileName,
                               const std::vector<std::pair<Object*, int64_t>>& objects)
{
    SerializedFileWriter writer(m_Session, storedPath);
    for (const auto& [object, localID] : objects)
        writer.AddObject(*object, localID);
    EXPECT_TRUE(writer.WriteToFile(Path(fileName).c_str()));
    m_StoredPaths.push_back(storedPath);
}

std::map<int64_t, int> PlayerDataTest::WriteDefaultResources()
{
    SerializedFileWriter writer(m_Session, kDefaultResourcesPath);
    dynamic_array<WrittenDefaultResource> written(kMemTempAlloc);
    EXPECT_TRUE(WriteDefaultResourcesFile(writer, Path(kDefaultResourcesFileName).c_str(), &written,
                                          &FillDefaultResourceObject));
    m_StoredPaths.push_back(kDefaultResourcesPath);
    std::map<int64_t, int> ids;
    for (const WrittenDefaultResource& entry : written)
        ids[entry.localFileID] = entry.instanceID;
    return ids;
}

Object* PlayerDataTest::Load(const char* storedPath, int64_t localID)
{
    return Object::IDToPointer(m_Manager.InstanceIDForFileObject(storedPath, localID));
}

std::vector<std::string> TypeTreeLines(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::vector<std::string> lines;
    for (const TypeTreeNode& node : tree.GetNodes())
        lines.push_back(std::to_string(node.depth) + " " + tree.GetName(node) + " " +
                        tree.GetTypeString(node));
    return lines;
}
