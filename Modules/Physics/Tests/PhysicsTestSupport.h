#pragma once
// The physics tests' fixture: writer-made files in a temporary folder read back through the real
// persistent manager, a physics manager in slot 9, and the clean-up of every object a test leaves.
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"
#include "Runtime/Transform/Transform.h"

class PhysicsManager;

inline Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.GetTransformComponent());
}

class PhysicsTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    template <class T> static T* NewObject()
    {
        return static_cast<T*>(
            Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // A reset physics manager, installed in slot 9 for the test.
    PhysicsManager& InstallManager();

    // Writes the object into a new file (letting alter edit its stored tree and data), destroys it and
    // loads it back. Null when the load failed.
    Object* RoundTrip(Object* object, const std::function<void(TypeTreeDocument&)>& alter = nullptr);
    template <class T>
    T* RoundTripAs(T* object, const std::function<void(TypeTreeDocument&)>& alter = nullptr)
    {
        return ObjectDynamicCast<T>(RoundTrip(object, alter));
    }
    // The stored tree and data as the writer makes them.
    void ReadStoredDocument(Object& object, TypeTreeDocument& document);

    PathNamePersistentManager m_Persistent;
    SerializedWriteSession m_Session;
    std::string m_Folder;

  private:
    PersistentManager* m_PreviousPersistent = nullptr;
    int m_FileCount = 0;
};
