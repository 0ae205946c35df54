#pragma once
// The fixture of the resource tests: a temporary data folder, the real persistent manager installed with
// start-up's remaps of the default resources paths into the folder, a writer session, and the default
// resources file made by the data writer from the built-in table.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

class Object;

// A new engine object of the class (run-time id, label BaseObject); the caller deletes it.
template <class T> T* NewEngineObject()
{
    return static_cast<T*>(Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Stored bytes built by hand after the documented little-endian layout, independent of the engine's
// writer: int32 values, single bytes, strings (int32 length, the bytes, padding to 4) and references as
// transfers in memory store them (the instance id as file id, a zero path id).
struct StoredBytes
{
    StoredBytes& Int32(int32_t value);
    StoredBytes& Byte(uint8_t value);
    StoredBytes& String(const std::string& text);
    StoredBytes& Reference(int instanceID);
    StoredBytes& Pad();
    std::vector<uint8_t> bytes;
};

// An object's streamed read from bytes (in blocks of 16, so values straddle blocks); true when the read
// neither failed nor ended anywhere but the end of the bytes.
bool ReadStoredBytes(Object& object, const std::vector<uint8_t>& bytes);
// An object's streamed write.
std::vector<uint8_t> WriteStoredBytes(Object& object);
// The object's type tree, one "<depth> <name> <type>" line per node in pre-order.
std::vector<std::string> TypeTreeLines(Object& object);

class PlayerDataTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    // Deletes every object loaded from the files written, then restores the previous manager.
    void TearDown() override;

    // The path of a file of the data folder.
    std::string Path(const char* fileName) const { return m_Folder + "/" + fileName; }
    // Writes the objects (object, local id) into the file fileName of the folder; the session knows the
    // file as storedPath, the name under which references from other files and the player ask for it.
    void WriteFile(const char* storedPath, const char* fileName, const std::vector<std::pair<Object*, int64_t>>& objects);
    // The default resources file with one object per row of the built-in table. The written objects are
    // deleted afterwards; their former ids (by local file id) still name them in the writer session, so
    // files written later can reference them.
    std::map<int64_t, int> WriteDefaultResources();
    // The object loaded from (stored path, local id), or null.
    Object* Load(const char* storedPath, int64_t localID);

    PathNamePersistentManager m_Manager;
    SerializedWriteSession m_Session;
    std::string m_Folder;

  private:
    PersistentManager* m_PreviousManager = nullptr;
    std::vector<std::string> m_StoredPaths;
};
