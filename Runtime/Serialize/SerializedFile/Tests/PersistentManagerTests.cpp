// Loading writer-made files through the persistent manager: whole sets of objects with their references
// (within a file and across files) in every file variant, identifiers, and the failures a load reports.
#include <gtest/gtest.h>
#include <climits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class PersistentManagerTest : public PersistentTest
{
  protected:
    // scene: root game object (1) with its transform (2) and a behaviour (5), a child game object (3) with
    // its transform (4). shared: two assets (1 -> 2). The behaviour targets the child transform and lists
    // the first asset (another file) and the child game object.
    void WriteScene(const SerializedFileWriteOptions& options)
    {
        Transform* root = NewTransform("root");
        Transform* child = NewTransform("child", root);
        child->SetLocalPosition(Vector3f(1, 2, 3));
        child->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
        child->GetGameObject().SetLayer(9);
        SerializeTestAsset* first = NewTestObject<SerializeTestAsset>();
        first->SetName("first");
        first->number = 42;
        first->words = {"a", "bc"};
        first->colour = ColorRGBA32(1, 2, 3, 4);
        SerializeTestAsset* second = NewTestObject<SerializeTestAsset>();
        second->SetName("second");
        first->next = second;
        SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
        behaviour->target = child;
        behaviour->others = {PPtr<Object>(first), PPtr<Object>(&child->GetGameObject())};
        behaviour->speed = 1.5f;
        root->GetGameObject().AddComponentInternal(behaviour);

        // Both files belong to one session, so that the cross-file reference finds its file.
        m_Session.Assign(first->GetInstanceID(), Path("shared.assets").c_str(), 1);
        m_Session.Assign(second->GetInstanceID(), Path("shared.assets").c_str(), 2);
        // Every component goes into the file too (the test transforms also carry a message recorder).
        std::vector<std::pair<Object*, int64_t>> objects = {{&root->GetGameObject(), 1}, {root, 2},
                                                            {&child->GetGameObject(), 3}, {child, 4}, {behaviour, 5}};
        int64_t next = 10;
        for (Transform* transform : {root, child})
            for (int i = 0; i < transform->GetGameObject().GetComponentCount(); ++i)
            {
                Component* component = transform->GetGameObject().GetComponentAtIndex(i);
                if (component != root && component != child && component != behaviour)
                    objects.emplace_back(component, next++);
            }
        scenePath = WriteFile("scene.assets", objects, options);
        sharedPath = WriteFile("shared.assets", {{first, 1}, {second, 2}}, options);
        DestroyHierarchy(root);
        Object::DeleteObject(first);
        Object::DeleteObject(second);
    }

    std::string scenePath;
    std::string sharedPath;
};

struct FileVariant
{
    const char* name;
    bool typeTrees;
    bool bigEndian;
};

TEST_F(PersistentManagerTest, ASceneAndItsAssetsLoadFieldIdenticalInEveryFileVariant)
{
    const FileVariant variants[] = {
        {"type trees, little-endian", true, false},
        {"no type trees, little-endian", false, false},
        {"type trees, big-endian", true, true},
        {"no type trees, big-endian", false, true},
    };
    for (const FileVariant& variant : variants)
    {
        SCOPED_TRACE(variant.name);
        SerializedFileWriteOptions options;
        options.typeTrees = variant.typeTrees;
        options.bigEndian = variant.bigEndian;
        WriteScene(options);

        LogCapture capture;
        GameObject* root = ObjectDynamicCast<GameObject>(Load(scenePath, 1));
        ASSERT_NE(nullptr, root) << capture.Messages();
        EXPECT_EQ(0u, capture.Size()) << capture.Messages();
        EXPECT_TRUE(root->IsPersistent());
        EXPECT_GT(root->GetInstanceID(), 0);
        EXPECT_STREQ("root", root->GetName());
        ASSERT_EQ(3, root->GetComponentCount());
        Transform* rootTransform = static_cast<Transform*>(root->GetTransformComponent());
        ASSERT_NE(nullptr, rootTransform);
        EXPECT_EQ("", CheckHierarchyAgainstTree(*rootTransform));
        ASSERT_EQ(1, rootTransform->GetChildCount());
        Transform* child = rootTransform->GetChild(0);
        EXPECT_STREQ("child", child->GetName());
        EXPECT_EQ(9u, child->GetGameObject().GetLayer());
        EXPECT_EQ(Vector3f(1, 2, 3), child->GetLocalPosition());
        EXPECT_EQ(Quaternionf(0, 0.6f, 0, 0.8f), child->GetLocalRotation());
        EXPECT_EQ(rootTransform, child->GetParent());
        EXPECT_FALSE(root->IsActiveInHierarchy()) << "objects of files are assets";

        SerializeTestBehaviour* behaviour = root->QueryComponent<SerializeTestBehaviour>();
        ASSERT_NE(nullptr, behaviour);
        EXPECT_EQ(child, behaviour->target.Get());
        EXPECT_EQ(1.5f, behaviour->speed);
        ASSERT_EQ(2u, behaviour->others.size());
        EXPECT_EQ(&child->GetGameObject(), behaviour->others[1].Get());
        SerializeTestAsset* first = ObjectDynamicCast<SerializeTestAsset>(behaviour->others[0].Get());
        ASSERT_NE(nullptr, first) << "the reference into the other file";
        EXPECT_EQ(first, Load(sharedPath, 1));
        EXPECT_STREQ("first", first->GetName());
        EXPECT_EQ(42, first->number);
        EXPECT_EQ((std::vector<core::string>{"a", "bc"}), first->words);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), first->colour);
        ASSERT_NE(nullptr, first->next.Get());
        EXPECT_STREQ("second", first->next->GetName());
        EXPECT_EQ(std::vector<int>{kDidLoadFromDisk}, first->awakeModes);

        DestroyHierarchy(rootTransform);
        Object::DeleteObject(first->next.Get());
        Object::DeleteObject(first);
        m_Manager.CloseSerializedFile(scenePath.c_str());
        m_Manager.CloseSerializedFile(sharedPath.c_str());
    }
}

TEST_F(PersistentManagerTest, IdentifiersAndQueriesWithoutLoading)
{
    WriteScene(SerializedFileWriteOptions());
    const int id = m_Manager.InstanceIDForFileObject(scenePath.c_str(), 5);
    EXPECT_GT(id, 0);
    EXPECT_EQ(0, id % 2);
    EXPECT_EQ(id, m_Manager.GetInstanceIDFromPathAndFileID(scenePath.c_str(), 5));
    EXPECT_EQ(id + 2, m_Manager.InstanceIDForFileObject(scenePath.c_str(), 6));
    EXPECT_TRUE(m_Manager.IsFileKnown(scenePath.c_str()));
    EXPECT_EQ(nullptr, m_Manager.GetPersistentClassOfInstanceID(id)) << "the file is not open yet";
    EXPECT_TRUE(Object::IsObjectAvailable(id)) << "opens the file, loads nothing";
    EXPECT_EQ(TypeOf<SerializeTestBehaviour>(), m_Manager.GetPersistentClassOfInstanceID(id));
    EXPECT_EQ(nullptr, GetObjectIDMap().Find(id));
    EXPECT_FALSE(Object::IsObjectAvailable(m_Manager.InstanceIDForFileObject(scenePath.c_str(), 77)));

    SerializedObjectIdentifier identifier;
    m_Manager.InstanceIDToSerializedIdentifier(id, identifier);
    EXPECT_EQ(5, identifier.pathID);
    int back = 0;
    m_Manager.SerializedIdentifierToInstanceID(identifier, back);
    EXPECT_EQ(id, back);
    m_Manager.InstanceIDToSerializedIdentifier(0, identifier);
    EXPECT_EQ(0, identifier.fileID);
    EXPECT_EQ(0, identifier.pathID);
}

// Paths compare without regard to ASCII case, and a remapped path opens another file.
TEST_F(PersistentManagerTest, PathsIgnoreCaseAndRemapsOpenTheActualFile)
{
    WriteScene(SerializedFileWriteOptions());
    std::string upper = scenePath;
    for (char& c : upper)
        c = static_cast<char>(toupper(c));
    EXPECT_EQ(m_Manager.InstanceIDForFileObject(scenePath.c_str(), 1), m_Manager.InstanceIDForFileObject(upper.c_str(), 1));

    m_Manager.RemapPath("Library/velmo default resources", sharedPath.c_str());
    Object* asset = Object::IDToPointer(m_Manager.InstanceIDForFileObject("library/VELMO default resources", 1));
    ASSERT_NE(nullptr, asset);
    EXPECT_STREQ("first", asset->GetName());
}

TEST_F(PersistentManagerTest, ForgottenObjectsAreNotLoadedAgainAndRemovalsAreRecorded)
{
    WriteScene(SerializedFileWriteOptions());
    Object* first = Load(sharedPath, 1);
    ASSERT_NE(nullptr, first);
    const int id = first->GetInstanceID();
    Object::DeleteObject(first);
    EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "forgotten: not read again";
    EXPECT_EQ(dynamic_array<int64_t>({1}, kMemTempAlloc), m_Manager.GetRemovedObjects(sharedPath.c_str()));
    // A new dereference of the pair gets a new id and loads again.
    Object* again = Load(sharedPath, 1);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(id, again->GetInstanceID());
}

TEST_F(PersistentManagerTest, MissingFilesObjectsAndNewerVersionsLoadNothing)
{
    WriteScene(SerializedFileWriteOptions());
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, Load(Path("missing.assets"), 1));
        EXPECT_TRUE(capture.Has(("Unknown error occurred while loading '" + Path("missing.assets") + "'.").c_str()));
    }
    EXPECT_EQ(nullptr, Load(scenePath, 99)) << "not in the object table";

    SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
    SerializedFileWriteOptions newer;
    newer.formatVersion = SerializedFileFormat::kCurrentVersion + 1;
    const std::string path = WriteFile("newer.assets", {{asset, 1}}, newer);
    EXPECT_EQ("Failed to load '" + path +
                  "' because its serialized file version is higher than what this version of Velmo supports.",
              std::string(m_Manager.OpenLevelFile(path.c_str()).c_str()));
    EXPECT_EQ("", std::string(m_Manager.OpenLevelFile(scenePath.c_str()).c_str()));
}

// Dereferencing an object that is not in memory while objects are being read is refused.
TEST_F(PersistentManagerTest, DereferencesWhileReadingAreRefused)
{
    WriteScene(SerializedFileWriteOptions());
    SerializeTestAsset::s_DereferenceAfterRead = true;
    LogCapture capture;
    Object* first = Load(sharedPath, 1);
    SerializeTestAsset::s_DereferenceAfterRead = false;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, capture.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                               "(Constructors of C# classes may not load objects either. See stacktrace.)"));
}
// The last positive even id is handed out; after it no pair gets an id (and nothing wraps round into
// ids that name other objects).
TEST_F(PersistentManagerTest, InstanceIDsEndWithoutWrappingRound)
{
    m_Manager.SetNextInstanceIDForTests(INT_MAX - 1);
    EXPECT_EQ(INT_MAX - 1, m_Manager.InstanceIDForFileObject("a.assets", 1));
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(0, m_Manager.InstanceIDForFileObject("a.assets", 2));
    EXPECT_EQ(0, m_Manager.InstanceIDForFileObject("b.assets", 1));
    EXPECT_EQ(2, capture.Count("The persistent manager has no instance ids left for objects of"));
    EXPECT_EQ(INT_MAX - 1, m_Manager.InstanceIDForFileObject("A.assets", 1)) << "known pairs keep their ids";
}

TEST(PersistentManagerInstallTest, CreateInstallsAndDestroyUninstalls)
{
    PersistentManager* before = &GetPersistentManager();
    PathNamePersistentManager* manager = CreatePersistentManager();
    EXPECT_EQ(manager, &GetPersistentManager());
    EXPECT_EQ(manager, CreatePersistentManager()) << "one at a time";
    EXPECT_EQ(manager, GetPathNamePersistentManager());
    DestroyPersistentManager();
    EXPECT_EQ(nullptr, GetPathNamePersistentManager());
    EXPECT_NE(static_cast<PersistentManager*>(manager), &GetPersistentManager());
    SetPersistentManager(before);
}
} // namespace
