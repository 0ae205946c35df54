// The stored forms of the object-model classes: golden type trees, stream bytes, round trips of the
// instance-id form, reference visits and the repairs of references of the wrong class.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/Transfer/Tests/TypeTreeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestSupport.h"

using namespace serialize_test;

namespace
{
const uint32_t kFlow = kTransferUsingFlowMappingStyle;
const uint32_t kRef = kObjectReferenceFieldFlags;
const uint32_t kOwning = kHideInEditorMask | kStrongPPtrMask;

TypeTree TreeOf(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    return tree;
}

class ObjectTransferTest : public TransformTest
{
};

TEST_F(ObjectTransferTest, GameObjectTypeTree)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    ExpectTypeTree(TreeOf(*gameObject),
                   {
                       Node(0, "Base", "GameObject", -1, kAnyChildUsesAlignBytesFlag, 5),
                       Node(1, "m_Component", "vector", -1, kOwning | kAlignBytesFlag),
                       ArrayNode(2, -1, kOwning),
                       Node(3, "size", "int", 4, kOwning),
                       Node(3, "data", "ComponentPair", 12, kOwning),
                       Node(4, "component", "PPtr<Component>", 12, kOwning),
                       Node(5, "m_FileID", "int", 4, kOwning | kRef),
                       Node(5, "m_PathID", "SInt64", 8, kOwning | kRef),
                       Node(1, "m_Layer", "unsigned int", 4),
                       Node(1, "m_Name", "string", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(2, -1, kHideInEditorMask | kAlignBytesFlag),
                       Node(3, "size", "int", 4, kHideInEditorMask),
                       Node(3, "data", "char", 1, kHideInEditorMask),
                       Node(1, "m_Tag", "UInt16", 2),
                       Node(1, "m_IsActive", "bool", 1),
                   });
}

TEST_F(ObjectTransferTest, TransformAndRectTransformTypeTrees)
{
    Transform* transform = NewTestObject<Transform>();
    const std::initializer_list<ExpectedNode> transformRows = {
        Node(0, "Base", "Transform", -1, kAnyChildUsesAlignBytesFlag),
        Node(1, "m_GameObject", "PPtr<GameObject>", 12, kOwning),
        Node(2, "m_FileID", "int", 4, kOwning | kRef),
        Node(2, "m_PathID", "SInt64", 8, kOwning | kRef),
        Node(1, "m_LocalRotation", "Quaternionf", 16, kFlow),
        Node(2, "x", "float", 4, kFlow),
        Node(2, "y", "float", 4, kFlow),
        Node(2, "z", "float", 4, kFlow),
        Node(2, "w", "float", 4, kFlow),
        Node(1, "m_LocalPosition", "Vector3f", 12, kFlow),
        Node(2, "x", "float", 4, kFlow),
        Node(2, "y", "float", 4, kFlow),
        Node(2, "z", "float", 4, kFlow),
        Node(1, "m_LocalScale", "Vector3f", 12, kFlow),
        Node(2, "x", "float", 4, kFlow),
        Node(2, "y", "float", 4, kFlow),
        Node(2, "z", "float", 4, kFlow),
        Node(1, "m_Children", "vector", -1, kOwning | kAlignBytesFlag),
        ArrayNode(2, -1, kOwning),
        Node(3, "size", "int", 4, kOwning),
        Node(3, "data", "PPtr<Transform>", 12, kOwning),
        Node(4, "m_FileID", "int", 4, kOwning | kRef),
        Node(4, "m_PathID", "SInt64", 8, kOwning | kRef),
        Node(1, "m_Father", "PPtr<Transform>", 12, kHideInEditorMask),
        Node(2, "m_FileID", "int", 4, kRef),
        Node(2, "m_PathID", "SInt64", 8, kRef),
    };
    ExpectTypeTree(TreeOf(*transform), transformRows);

    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    const TypeTree rectTree = TreeOf(*rect);
    ASSERT_EQ(transformRows.size() + 15, rectTree.GetNodeCount());
    EXPECT_STREQ("RectTransform", rectTree.GetTypeString(rectTree.GetNode(0)));
    const char* rectFields[] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    for (int i = 0; i < 5; ++i)
    {
        const TypeTreeNode& node = rectTree.GetNode(transformRows.size() + 3 * i);
        EXPECT_STREQ(rectFields[i], rectTree.GetName(node));
        EXPECT_STREQ("Vector2f", rectTree.GetTypeString(node));
        EXPECT_EQ(kFlow, node.metaFlags);
    }
}

TEST_F(ObjectTransferTest, BehaviourNamedObjectAndTagManagerTypeTrees)
{
    SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
    const TypeTree behaviourTree = TreeOf(*behaviour);
    TypeTreeCursor enabled = TypeTreeCursor(&behaviourTree, 0).FindChild("m_Enabled");
    ASSERT_TRUE(enabled.IsValid());
    EXPECT_STREQ("UInt8", enabled.GetTypeString());
    EXPECT_EQ(uint32_t(kHideInEditorMask | kIsManagedBooleanFlag | kAlignBytesFlag), enabled.GetNode().metaFlags);

    SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
    const TypeTree assetTree = TreeOf(*asset);
    EXPECT_EQ(3, assetTree.GetNode(0).version);
    EXPECT_STREQ("m_Name", TypeTreeCursor(&assetTree, 0).FirstChild().GetName()) << "the NamedObject part first";

    TagManager* tags = NewTestObject<TagManager>();
    ExpectTypeTree(TreeOf(*tags),
                   {
                       Node(0, "Base", "TagManager", -1, kAnyChildUsesAlignBytesFlag, 2),
                       Node(1, "tags", "vector", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(2, -1, kAnyChildUsesAlignBytesFlag),
                       Node(3, "size", "int", 4),
                       Node(3, "data", "string", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(4, -1, kHideInEditorMask | kAlignBytesFlag),
                       Node(5, "size", "int", 4, kHideInEditorMask),
                       Node(5, "data", "char", 1, kHideInEditorMask),
                       Node(1, "layers", "vector", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(2, -1, kAnyChildUsesAlignBytesFlag),
                       Node(3, "size", "int", 4),
                       Node(3, "data", "string", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(4, -1, kHideInEditorMask | kAlignBytesFlag),
                       Node(5, "size", "int", 4, kHideInEditorMask),
                       Node(5, "data", "char", 1, kHideInEditorMask),
                       Node(1, "m_SortingLayers", "vector", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(2, -1, kAnyChildUsesAlignBytesFlag),
                       Node(3, "size", "int", 4),
                       Node(3, "data", "SortingLayerEntry", -1, kAnyChildUsesAlignBytesFlag),
                       Node(4, "name", "string", -1, kAnyChildUsesAlignBytesFlag),
                       ArrayNode(5, -1, kHideInEditorMask | kAlignBytesFlag),
                       Node(6, "size", "int", 4, kHideInEditorMask),
                       Node(6, "data", "char", 1, kHideInEditorMask),
                       Node(4, "uniqueID", "unsigned int", 4),
                   });
}

// The streamed layout of a transform: game object reference, 10 floats, children, father; a clone copy
// leaves out the links (and the component's game object).
TEST_F(ObjectTransferTest, TransformStreamLayout)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewTransform("child", parent);
    NewTransform("second", parent);
    parent->SetLocalPosition(Vector3f(1, 2, 3));
    const std::vector<uint8_t> bytes = WriteObject(*parent);
    ASSERT_EQ(12u + 40u + 4u + 2u * 12u + 12u, bytes.size());
    // The position comes from the attached slot (synced before the write), after 12 + 16 bytes.
    EXPECT_EQ(transfer_test::Hex({0x00, 0x00, 0x80, 0x3f}), transfer_test::Hex(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 32)));
    int32_t count = 0, firstChild = 0;
    memcpy(&count, bytes.data() + 52, 4);
    memcpy(&firstChild, bytes.data() + 56, 4);
    EXPECT_EQ(2, count);
    EXPECT_EQ(child->GetInstanceID(), firstChild) << "the instance-id form";

    EXPECT_EQ(40u, WriteObject(*parent, kSkipObjectLinksForClone).size());
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    EXPECT_EQ(80u, WriteObject(*rect, kSkipObjectLinksForClone).size());
}

TEST_F(ObjectTransferTest, GameObjectAndComponentsRoundTrip)
{
    Transform* parent = NewTransform("parent");
    Transform* transform = NewTransform("thing", parent);
    GameObject& source = transform->GetGameObject();
    source.SetLayer(7);
    source.SetTag(5);
    transform->SetLocalPosition(Vector3f(4, 5, 6));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
    behaviour->target = parent;
    behaviour->others = {PPtr<Object>(parent), PPtr<Object>(&source)};
    behaviour->speed = 2.5f;
    behaviour->SetEnabled(false);
    source.AddComponentInternal(behaviour);

    GameObject* gameObjectCopy = NewTestObject<GameObject>();
    ASSERT_TRUE(ReadObject(WriteObject(source), *gameObjectCopy));
    EXPECT_STREQ("thing", gameObjectCopy->GetName());
    EXPECT_EQ(7u, gameObjectCopy->GetLayer());
    EXPECT_EQ(5, gameObjectCopy->GetTag());
    EXPECT_TRUE(gameObjectCopy->IsSelfActive());
    ASSERT_EQ(source.GetComponentCount(), gameObjectCopy->GetComponentCount());
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        EXPECT_EQ(source.GetComponentAtIndex(i), gameObjectCopy->GetComponentAtIndex(i));
        EXPECT_EQ(source.GetComponentTypeIndexAtIndex(i), gameObjectCopy->GetComponentTypeIndexAtIndex(i));
    }

    Transform* transformCopy = NewTestObject<Transform>();
    ASSERT_TRUE(ReadObject(WriteObject(*transform), *transformCopy));
    EXPECT_EQ(&source, transformCopy->GetGameObjectPtr());
    EXPECT_EQ(parent, transformCopy->GetParent());
    EXPECT_EQ(Vector3f(4, 5, 6), transformCopy->GetSerializedLocalPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), transformCopy->GetSerializedLocalScale());
    transformCopy->SetGameObjectInternal(nullptr);

    SerializeTestBehaviour* behaviourCopy = NewTestObject<SerializeTestBehaviour>();
    ASSERT_TRUE(ReadObject(WriteObject(*behaviour), *behaviourCopy));
    EXPECT_FALSE(behaviourCopy->GetEnabled());
    EXPECT_EQ(0, behaviourCopy->addCount + behaviourCopy->removeCount) << "reading neither adds nor removes";
    EXPECT_EQ(parent, behaviourCopy->target.Get());
    EXPECT_EQ(behaviour->others, behaviourCopy->others);
    EXPECT_EQ(2.5f, behaviourCopy->speed);
    behaviourCopy->SetGameObjectInternal(nullptr);
}

TEST_F(ObjectTransferTest, ReferencesAreVisitedWithTheirFieldsFlags)
{
    Transform* parent = NewTransform("parent");
    Transform* child = NewTransform("child", parent);
    Transform* second = NewTransform("second", parent);
    const std::vector<std::pair<int, uint32_t>> expected = {
        {parent->GetGameObject().GetInstanceID(), kOwning},
        {child->GetInstanceID(), kOwning},
        {second->GetInstanceID(), kOwning},
        {0, kHideInEditorMask},
    };
    EXPECT_EQ(expected, CollectReferences(*parent));
    EXPECT_TRUE(CollectReferences(*parent, kSkipObjectLinksForClone).empty());
}

// References read from data that name an object of another class than the field's read as null.
TEST_F(ObjectTransferTest, ReferencesOfTheWrongClassReadAsNull)
{
    SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
    Transform* transform = NewTransform("t");
    std::vector<uint8_t> bytes = WriteObject(*transform);
    // m_GameObject and m_Father name the asset.
    const int32_t assetID = asset->GetInstanceID();
    memcpy(bytes.data(), &assetID, 4);
    memcpy(bytes.data() + bytes.size() - 12, &assetID, 4);
    Transform* copy = NewTestObject<Transform>();
    ASSERT_TRUE(ReadObject(bytes, *copy));
    EXPECT_EQ(nullptr, copy->GetGameObjectPtr());
    EXPECT_EQ(nullptr, copy->GetParent());
}

TEST_F(ObjectTransferTest, TagManagerRoundTripAndFileWritesDropEmptyTags)
{
    TagManager* source = NewTestObject<TagManager>();
    source->RegisterTag(kFirstUserTag, "Enemy");
    source->RegisterTag(kFirstUserTag + 1, "");
    source->RegisterTag(kFirstUserTag + 2, "Loot");
    source->RegisterLayer(9, "Ground");
    dynamic_array<SortingLayerEntry> sorting;
    sorting.resize_initialized(2);
    sorting[0].name = "Back";
    sorting[0].uniqueID = 11;
    sorting[1].name = "Front";
    sorting[1].uniqueID = 12;
    source->SetSortingLayers(sorting);

    TagManager* copy = NewTestObject<TagManager>();
    LogCapture capture;
    ASSERT_TRUE(ReadObject(WriteObject(*source), *copy));
    EXPECT_EQ(kFirstUserTag + 2, copy->NameToTag("Loot")) << "positions keep their ids";
    EXPECT_EQ(9, copy->NameToLayer("Ground"));
    ASSERT_EQ(3, copy->GetSortingLayerCount());
    EXPECT_STREQ("Default", copy->GetSortingLayerEntry(0).name.c_str());
    EXPECT_EQ(1, copy->GetSortingLayerValueFromName("Front") - copy->GetSortingLayerValueFromName("Back"));

    TagManager* fromFile = NewTestObject<TagManager>();
    ASSERT_TRUE(ReadObject(WriteObject(*source, kSerializeForFile), *fromFile, kSerializeForFile));
    EXPECT_EQ(kFirstUserTag + 1, fromFile->NameToTag("Loot")) << "the empty name was left out";
}

TEST_F(ObjectTransferTest, CopySerializedCopiesEveryFieldAndWakes)
{
    SerializeTestAsset* source = NewTestObject<SerializeTestAsset>();
    SerializeTestAsset* other = NewTestObject<SerializeTestAsset>();
    source->SetName("source");
    source->number = -9;
    source->small = 200;
    source->words = {"one", "", "three"};
    source->point = Vector3f(1, 2, 3);
    source->rotation = Quaternionf(0, 1, 0, 0);
    source->colour = ColorRGBA32(1, 2, 3, 4);
    source->next = other;
    SerializeTestAsset* destination = NewTestObject<SerializeTestAsset>();
    ASSERT_TRUE(CopySerialized(*source, *destination));
    EXPECT_STREQ("source", destination->GetName());
    EXPECT_EQ(-9, destination->number);
    EXPECT_EQ(200, destination->small);
    EXPECT_EQ(source->words, destination->words);
    EXPECT_EQ(source->point, destination->point);
    EXPECT_EQ(source->rotation, destination->rotation);
    EXPECT_EQ(source->colour, destination->colour);
    EXPECT_EQ(other, destination->next.Get());
    EXPECT_EQ(std::vector<int>{kDefaultAwakeFromLoad}, destination->awakeModes);

    LogCapture capture;
    EXPECT_FALSE(CopySerialized(*source, *NewTestObject<TagManager>()));
    EXPECT_EQ(1, capture.CountMode(kLogModeError));
}

// A rect transform stored with the old name "m_Position" reads it as its anchored position.
TEST_F(ObjectTransferTest, RectTransformReadsTheOldAnchoredPositionName)
{
    UI::RectTransform* source = NewTestObject<UI::RectTransform>();
    source->SetAnchoredPositionField(Vector2f(12, -3));
    TypeTree stored = TreeOf(*source);
    for (size_t i = 0; i < stored.GetNodeCount(); ++i)
        if (strcmp(stored.GetName(stored.GetNode(i)), "m_AnchoredPosition") == 0)
            stored.GetNode(i).nameStringOffset = stored.InternString("m_Position");
    UI::RectTransform* copy = NewTestObject<UI::RectTransform>();
    ASSERT_TRUE(transfer_test::SafeRead(WriteObject(*source), stored, *copy));
    EXPECT_EQ(Vector2f(12, -3), copy->GetAnchoredPosition());
    copy->SetGameObjectInternal(nullptr);
}
} // namespace
