// Transforms read back from files are repaired before they wake: non-finite values, degenerate
// rotations, children listed twice; the loaded tree is attached to one hierarchy block.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace
{
typedef PersistentTest TransformFileTest;

void SetFloat(TypeTreeDocument& document, const char* path, float value)
{
    TypeTreeDocument::Value* field = document.FindValue(path);
    ASSERT_NE(nullptr, field) << path;
    ASSERT_EQ(4u, field->bytes.size());
    memcpy(field->bytes.data(), &value, 4);
}

TEST_F(TransformFileTest, LoadedTransformsAreRepairedAndAttached)
{
    Transform* parent = NewTransform("parent");
    Transform* a = NewTransform("a", parent);
    Transform* b = NewTransform("b", parent);
    SerializedFileWriteOptions options;
    options.alterObject = [parent](Object& object, TypeTreeDocument& document) {
        if (&object != parent)
            return;
        SetFloat(document, "m_LocalPosition/x", std::numeric_limits<float>::infinity());
        SetFloat(document, "m_LocalRotation/w", 0.0f);
        // The children list becomes [a, b, a].
        TypeTreeDocument::Value* children = document.FindValue("m_Children/Array");
        ASSERT_NE(nullptr, children);
        children->children.push_back(children->children[0]);
    };
    std::vector<std::pair<Object*, int64_t>> objects;
    int64_t id = 1;
    for (Transform* transform : {parent, a, b})
        for (int i = 0; i < transform->GetGameObject().GetComponentCount(); ++i)
        {
            if (i == 0)
                objects.emplace_back(&transform->GetGameObject(), id++);
            objects.emplace_back(transform->GetGameObject().GetComponentAtIndex(i), id++);
        }
    const std::string path = WriteFile("transforms.assets", objects, options);
    DestroyHierarchy(parent);

    LogCapture capture(LogCapture::kCaptureConsole);
    GameObject* loaded = ObjectDynamicCast<GameObject>(Load(path, 1));
    ASSERT_NE(nullptr, loaded);
    Transform* transform = static_cast<Transform*>(loaded->GetTransformComponent());
    ASSERT_EQ(2, transform->GetChildCount());
    EXPECT_STREQ("a", transform->GetChild(0)->GetName());
    EXPECT_STREQ("b", transform->GetChild(1)->GetName());
    EXPECT_EQ(1, capture.Count("CheckConsistency: Transform child is linked multiple times to parent; removed "
                               "extraneous links from parent"))
        << capture.Messages();
    EXPECT_EQ(0.0f, transform->GetLocalPosition().x) << "infinity becomes 0";
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), transform->GetLocalRotation()) << "a zero rotation becomes the identity";
    EXPECT_EQ("", CheckHierarchyAgainstTree(*transform));
    EXPECT_EQ(transform->GetHierarchy(), transform->GetChild(1)->GetHierarchy());
    DestroyHierarchy(transform);
}
} // namespace
