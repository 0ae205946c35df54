#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include <cstdlib>
#include <filesystem>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"

void PhysicsTest::SetUp()
{
    char folder[] = "/tmp/velmo-physics-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_Folder = folder;
    m_PreviousPersistent = SetPersistentManager(&m_Persistent);
}

void PhysicsTest::TearDown()
{
    GameManagerTable::SetManager(kManagerSlotPhysicsManager, nullptr);
    // Scene objects go the engine's way (components before their game objects), the rest afterwards.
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

PhysicsManager& PhysicsTest::InstallManager()
{
    PhysicsManager* manager = NewObject<PhysicsManager>();
    manager->Reset();
    GameManagerTable::SetManager(kManagerSlotPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return *manager;
}

Object* PhysicsTest::RoundTrip(Object* object, const std::function<void(TypeTreeDocument&)>& alter)
{
    const std::string path = m_Folder + "/physics" + std::to_string(++m_FileCount) + ".assets";
    SerializedFileWriteOptions options;
    if (alter)
        options.alterObject = [&alter](Object&, TypeTreeDocument& document) { alter(document); };
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(*object, 1);
    const bool written = writer.WriteToFile(path.c_str());
    // A component leaves its game object the engine's way; other objects are simply deleted.
    Component* component = object->Is<Component>() ? static_cast<Component*>(object) : nullptr;
    if (component != nullptr && component->GetGameObjectPtr() != nullptr)
        DestroyObjectImmediate(component);
    else
        Object::DeleteObject(object);
    EXPECT_TRUE(written);
    return Object::IDToPointer(m_Persistent.InstanceIDForFileObject(path.c_str(), 1));
}

void PhysicsTest::ReadStoredDocument(Object& object, TypeTreeDocument& document)
{
    const std::string path = m_Folder + "/inspect" + std::to_string(++m_FileCount) + ".assets";
    SerializedFileWriteOptions options;
    options.alterObject = [&document](Object&, TypeTreeDocument& stored) { document = stored; };
    SerializedFileWriter writer(m_Session, path.c_str(), options);
    writer.AddObject(object, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
}
