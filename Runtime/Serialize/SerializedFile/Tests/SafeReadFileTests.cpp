// Files whose stored type trees differ from the classes' (written with deliberately altered trees) load
// through the safe read: older layouts, renamed fields, retyped primitives, missing and extra fields, in
// both byte orders.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
class SafeReadFileTest : public PersistentTest
{
  protected:
    // Writes the game object and its components (local ids 1, 2, ...) with the alteration; destroys the
    // originals and loads the game object back.
    GameObject* RoundTrip(GameObject& gameObject, const SerializedFileWriteOptions& options)
    {
        std::vector<std::pair<Object*, int64_t>> objects = {{&gameObject, 1}};
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            objects.emplace_back(gameObject.GetComponentAtIndex(i), 2 + i);
        const std::string path = WriteFile("altered.assets", objects, options);
        DestroyHierarchy(static_cast<Transform*>(gameObject.GetTransformComponent()));
        m_Manager.CloseSerializedFile(path.c_str());
        return ObjectDynamicCast<GameObject>(Load(path, 1));
    }

    template <class T> static void AlterOnly(SerializedFileWriteOptions& options, void (*edit)(TypeTreeDocument&))
    {
        options.alterObject = [edit](Object& object, TypeTreeDocument& document) {
            if (object.Is<T>())
                edit(document);
        };
    }
};

// Version 4 stored the component list as pairs of (ClassID, component); version 3 also marked persistent
// game objects active.
TEST_F(SafeReadFileTest, OlderGameObjectLayoutsStillRead)
{
    for (int version : {4, 3})
    {
        SCOPED_TRACE(version);
        GameObject* source = NewGameObject("old", false);
        SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
        source->AddComponentInternal(behaviour);
        SerializedFileWriteOptions options;
        options.alterObject = [version](Object& object, TypeTreeDocument& document) {
            if (!object.Is<GameObject>())
                return;
            ASSERT_TRUE(document.SetVersion("", static_cast<int16_t>(version)));
            ASSERT_TRUE(document.SetTypeString("m_Component/Array/data", "pair"));
            ASSERT_TRUE(document.RenameField("m_Component/Array/data/component", "second"));
            ASSERT_TRUE(document.AddPrimitiveField("m_Component/Array/data", 0, "first", "int", 4));
        };
        LogCapture capture(LogCapture::kCaptureConsole);
        GameObject* loaded = RoundTrip(*source, options);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        ASSERT_EQ(2, loaded->GetComponentCount());
        EXPECT_NE(nullptr, loaded->QueryComponent<SerializeTestBehaviour>());
        EXPECT_EQ(version <= 3, loaded->IsSelfActive());
        DestroyHierarchy(static_cast<Transform*>(loaded->GetTransformComponent()));
    }
}

// Primitives stored under another type are converted; fields the data lacks keep their value; fields the
// class does not have are skipped; in both byte orders.
TEST_F(SafeReadFileTest, RetypedMissingAndExtraFieldsInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        GameObject* source = NewGameObject("fields");
        source->SetLayer(7);
        source->SetTag(5);
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        AlterOnly<GameObject>(options, [](TypeTreeDocument& document) {
            ASSERT_TRUE(document.RetypePrimitive("m_Layer", "float"));
            ASSERT_TRUE(document.RetypePrimitive("m_Tag", "SInt64"));
            ASSERT_TRUE(document.RemoveField("m_IsActive"));
            ASSERT_TRUE(document.AddStringField("", 1, "m_Extra", "ignored text"));
            ASSERT_TRUE(document.AddPrimitiveField("", 3, "m_Other", "double", 3.5));
        });
        GameObject* loaded = RoundTrip(*source, options);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(7u, loaded->GetLayer());
        EXPECT_EQ(5, loaded->GetTag());
        EXPECT_STREQ("fields", loaded->GetName());
        EXPECT_FALSE(loaded->IsSelfActive()) << "missing: the constructor's value stays";
        DestroyHierarchy(static_cast<Transform*>(loaded->GetTransformComponent()));
    }
}

TEST_F(SafeReadFileTest, RenamedFieldsOfRectTransformsAndBoolStoredEnabledFlags)
{
    GameObject* source = NewGameObject("rect", false);
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    source->ReplaceTransform(rect);
    rect->SetAnchoredPositionField(Vector2f(8, -2));
    SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
    behaviour->SetEnabled(false);
    source->AddComponentInternal(behaviour);
    SerializedFileWriteOptions options;
    options.alterObject = [](Object& object, TypeTreeDocument& document) {
        if (object.Is<UI::RectTransform>())
        {
            ASSERT_TRUE(document.RenameField("m_AnchoredPosition", "m_Position"));
        }
        if (object.Is<SerializeTestBehaviour>())
        {
            ASSERT_TRUE(document.RetypePrimitive("m_Enabled", "bool"));
        }
    };
    GameObject* loaded = RoundTrip(*source, options);
    ASSERT_NE(nullptr, loaded);
    UI::RectTransform* loadedRect = ObjectDynamicCast<UI::RectTransform>(loaded->GetTransformComponent());
    ASSERT_NE(nullptr, loadedRect);
    EXPECT_EQ(Vector2f(8, -2), loadedRect->GetAnchoredPosition());
    SerializeTestBehaviour* loadedBehaviour = loaded->QueryComponent<SerializeTestBehaviour>();
    ASSERT_NE(nullptr, loadedBehaviour);
    EXPECT_FALSE(loadedBehaviour->GetEnabled());
    DestroyHierarchy(loadedRect);
}

// The tag manager of class version 1 stored its layers as 32 separate fields.
TEST_F(SafeReadFileTest, TagManagerVersion1Layers)
{
    TagManager* source = NewTestObject<TagManager>();
    source->RegisterTag(kFirstUserTag, "Enemy");
    SerializedFileWriteOptions options;
    AlterOnly<TagManager>(options, [](TypeTreeDocument& document) {
        ASSERT_TRUE(document.SetVersion("", 1));
        ASSERT_TRUE(document.RemoveField("layers"));
        for (int i = 0; i < kLayerCount; ++i)
        {
            const std::string name = (i < kFirstUserLayer ? "Builtin Layer " : "User Layer ") + std::to_string(i);
            ASSERT_TRUE(document.AddStringField("", 1 + i, name, i == 9 ? "Ground" : (i == 2 ? "Renamed" : "")));
        }
    });
    const std::string path = WriteFile("tags.assets", {{source, 1}}, options);
    Object::DeleteObject(source);
    TagManager* loaded = ObjectDynamicCast<TagManager>(Load(path, 1));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(9, loaded->NameToLayer("Ground"));
    EXPECT_EQ(2, loaded->NameToLayer("Ignore Raycast")) << "built-in layers keep their names";
    EXPECT_EQ(kFirstUserTag, loaded->NameToTag("Enemy"));
}
} // namespace
