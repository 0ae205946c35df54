#pragma once
// The fixture of the settings tests: a temporary folder for writer-made files, the real persistent
// manager installed, and a round trip of one object through the data writer and the reader. Objects and
// manager slots left at the end of a test are cleared.
#include <functional>
#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"
#include <gtest/gtest.h>

class SettingsFileTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    template <class T> static T* NewObject()
    {
        return static_cast<T*>(
            Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Writes the object (local id 1) into a new file of the folder, letting alter edit its stored tree
    // and data, deletes it, and loads it back through the persistent manager. Null when the load failed.
    Object* RoundTrip(Object* object, const std::function<void(TypeTreeDocument&)>& alter = nullptr);
    template <class T>
    T* RoundTripAs(T* object, const std::function<void(TypeTreeDocument&)>& alter = nullptr)
    {
        return ObjectDynamicCast<T>(RoundTrip(object, alter));
    }
    // The object's stored tree and data as the writer makes them.
    void ReadStoredDocument(Object& object, TypeTreeDocument& document);

    PathNamePersistentManager m_Manager;
    SerializedWriteSession m_Session;
    std::string m_Folder;

  private:
    PersistentManager* m_PreviousManager = nullptr;
    int m_FileCount = 0;
};
