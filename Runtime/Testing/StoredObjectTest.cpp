#include "Runtime/Testing/StoredObjectTest.h"
#include <cstdlib>
#include <filesystem>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Transform/Transform.h"

void StoredObjectTest::SetUp()
{
    std::string pattern = "/tmp/velmo-" + m_FilePrefix + "-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    m_Folder = pattern;
    m_PreviousPersistent = SetPersistentManager(&m_Persistent);
}

void StoredObjectTest::TearDown()
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<GameObject>(), gameObjects, false);
    std::vector<int> roots;
    for (Object* object : gameObjects)
    {
        Component* transform = static_cast<GameObject*>(object)->GetTransformComponent();
        if (transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    }
    for (int id : roots)
        if (Object* root = Object::IDToPointer(id))
            DestroyObjectImmediate(root);
    dynamic_array<Object*> leftOver(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), leftOver, false);
    for (Object* object : leftOver)
        Object::DeleteObject(object);
    SetPersistentManager(m_PreviousPersistent);
    std::filesystem::remove_all(m_Folder);
}

Object* StoredObjectTest::RoundTrip(Object* object, const std::function<void(TypeTreeDocument&)>& alter)
{
    const std::string path = m_Folder + "/" + m_FilePrefix + std::to_string(++m_FileCount) + ".assets";
    SerializedFileWriteOptions options;
    if (alter)
        options.alterObject = [&alter](Object&, TypeTreeDocument& document) { alter(document); };
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(*object, 1);
    const bool written = writer.WriteToFile(path.c_str());
    Component* component = object->Is<Component>() ? static_cast<Component*>(object) : nullptr;
    if (component != nullptr && component->GetGameObjectPtr() != nullptr)
        DestroyObjectImmediate(component);
    else
        Object::DeleteObject(object);
    EXPECT_TRUE(written);
    return Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), 1));
}

void StoredObjectTest::ReadStoredDocument(Object& object, TypeTreeDocument& document)
{
    const std::string path = m_Folder + "/inspect" + std::to_string(++m_FileCount) + ".assets";
    SerializedFileWriteOptions options;
    options.alterObject = [&document](Object&, TypeTreeDocument& stored) { document = stored; };
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(object, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
}
