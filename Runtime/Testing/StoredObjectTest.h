#pragma once
// A fixture for tests of stored forms: a temporary folder for writer-made files, the real persistent
// manager installed, and a round trip of one object through the data writer and the reader. At the end of
// a test, scene objects left behind are destroyed the engine's way (components before their game
// objects), then every other object is deleted. Compiled into the test binaries that use it (SOURCES).
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

class StoredObjectTest : public ::testing::Test
{
  protected:
    // filePrefix names the temporary folder and the files written in it.
    explicit StoredObjectTest(const char* filePrefix) : m_FilePrefix(filePrefix) {}

    void SetUp() override;
    void TearDown() override;

    template <class T> static T* NewObject()
    {
        return static_cast<T*>(
            Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Writes the object (local id 1) into a new file of the folder, letting alter edit its stored tree
    // and data, destroys it (a component leaves its game object the engine's way) and loads it back
    // through the persistent manager. Null when the load failed.
    Object* RoundTrip(Object* object, const std::function<void(TypeTreeDocument&)>& alter = nullptr);
    template <class T>
    T* RoundTripAs(T* object, const std::function<void(TypeTreeDocument&)>& alter = nullptr)
    {
        return ObjectDynamicCast<T>(RoundTrip(object, alter));
    }
    // The object's stored tree and data as the writer makes them.
    void ReadStoredDocument(Object& object, TypeTreeDocument& document);

    PathNamePersistentManager m_Persistent;
    SerializedWriteSession m_Session;
    std::string m_Folder;

  private:
    std::string m_FilePrefix;
    PersistentManager* m_PreviousPersistent = nullptr;
    int m_FileCount = 0;
};
