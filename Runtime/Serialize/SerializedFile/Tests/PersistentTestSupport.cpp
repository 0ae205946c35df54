#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"

void PersistentTest::SetUp()
{
    TransformTest::SetUp();
    char folder[] = "/tmp/velmo-serialize-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_Folder = folder;
    SetPersistentManager(&m_Manager);
    SerializeTestJournal().clear();
}

void PersistentTest::TearDown()
{
    TransformTest::TearDown();
    std::filesystem::remove_all(m_Folder);
}

std::string PersistentTest::WriteFile(const char* name, const std::vector<std::pair<Object*, int64_t>>& objects,
                                      const SerializedFileWriteOptions& options)
{
    const std::string path = Path(name);
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    for (const auto& [object, localID] : objects)
        writer.AddObject(*object, localID);
    EXPECT_TRUE(writer.WriteToFile(path.c_str()));
    return path;
}

std::vector<uint8_t> PersistentTest::ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PersistentTest::WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Object* PersistentTest::Load(const std::string& path, int64_t localID)
{
    return Object::IDToPointer(m_Manager.InstanceIDForFileObject(path.c_str(), localID));
}

SerializedFile::OpenResult OpenFromBytes(SerializedFile& file, const std::vector<uint8_t>& bytes, const char* path)
{
    // Small blocks, so that objects and metadata straddle them.
    return file.Open(std::make_unique<MemoryFileReader>(bytes.data(), bytes.size(), path, 64), core::string(path));
}
