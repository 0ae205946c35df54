#include "Runtime/Settings/Tests/SettingsTestSupport.h"
#include <cstdlib>
#include <filesystem>
#include "Runtime/BaseClasses/GameManagerTable.h"

void SettingsFileTest::SetUp()
{
    char folder[] = "/tmp/velmo-settings-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_Folder = folder;
    m_PreviousManager = SetPersistentManager(&m_Manager);
}

void SettingsFileTest::TearDown()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        GameManagerTable::SetManager(slot, nullptr);
    dynamic_array<Object*> leftOver(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), leftOver, false);
    for (Object* object : leftOver)
        Object::DeleteObject(object);
    SetPersistentManager(m_PreviousManager);
    std::filesystem::remove_all(m_Folder);
}

Object* SettingsFileTest::RoundTrip(Object* object, const std::function<void(TypeTreeDocument&)>& alter)
{
    const std::string path = m_Folder + "/settings" + std::to_string(++m_FileCount) + ".assets";
    SerializedFileWriteOptions options;
    if (alter)
        options.alterObject = [&alter](Object&, TypeTreeDocument& document) { alter(document); };
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(*object, 1);
    const bool written = writer.WriteToFile(path.c_str());
    Object::DeleteObject(object);
    EXPECT_TRUE(written);
    return Object::IDToPointer(m_Manager.InstanceIDForFileObject(path.c_str(), 1));
}

void SettingsFileTest::ReadStoredDocument(Object& object, TypeTreeDocument& document)
{
    const std::string path = m_Folder + "/inspect" + std::to_string(++m_FileCount) + ".assets";
    SerializedFileWriteOptions options;
    options.alterObject = [&document](Object&, TypeTreeDocument& stored) { document = stored; };
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(object, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
}
