#pragma once
// The fixture of the serialized-file and persistent-manager tests: a temporary folder for writer-made
// files, the real persistent manager installed, and helpers that write objects and read files back.
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

class PersistentTest : public TransformTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The path of a file of the test's folder.
    std::string Path(const char* name) const { return m_Folder + "/" + name; }
    // Writes the objects (object, local id; 0 = next) into the named file of the folder; returns its path.
    std::string WriteFile(const char* name, const std::vector<std::pair<Object*, int64_t>>& objects,
                          const SerializedFileWriteOptions& options = SerializedFileWriteOptions());
    // The file's bytes, and writing bytes as a file.
    static std::vector<uint8_t> ReadBytes(const std::string& path);
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
    // Loads (path, local id) through the manager.
    Object* Load(const std::string& path, int64_t localID);

    PathNamePersistentManager m_Manager;
    SerializedWriteSession m_Session;
    std::string m_Folder;
};

// Opens bytes from memory as a serialized file.
SerializedFile::OpenResult OpenFromBytes(SerializedFile& file, const std::vector<uint8_t>& bytes,
                                         const char* path = "memory.assets");
