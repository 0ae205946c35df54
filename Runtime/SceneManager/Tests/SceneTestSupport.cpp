#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include <thread>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
std::vector<std::string> gBuildScenes;

int BuildSceneCount()
{
    return static_cast<int>(gBuildScenes.size());
}

core::string BuildScenePath(int index)
{
    return index >= 0 && index < BuildSceneCount() ? core::string(gBuildScenes[index].c_str()) : core::string();
}

// A path, or a name without "/" compared with the file names without extension.
int BuildSceneIndex(const char* nameOrPath)
{
    const std::string wanted = nameOrPath;
    for (int i = 0; i < BuildSceneCount(); ++i)
    {
        const std::string& path = gBuildScenes[i];
        const bool isPath = wanted.find('/') != std::string::npos;
        if ((isPath && path == wanted) ||
            (!isPath && DeletePathNameExtension(GetLastPathNameComponent(path.c_str())) == nameOrPath))
            return i;
    }
    return -1;
}

SceneBuildList MakeBuildList()
{
    SceneBuildList list;
    list.getSceneCount = &BuildSceneCount;
    list.getScenePath = &BuildScenePath;
    list.getSceneIndex = &BuildSceneIndex;
    return list;
}
const SceneBuildList kTestBuildList = MakeBuildList();

void RegisterSceneTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<TestOcclusionCullingSettings>(registry, registry.FindTypeByName("OcclusionCullingSettings"),
                                                    "TestOcclusionCullingSettings", kClassIDTestSlotManagerBase + 24);
    RegisterTestClass<TestRenderSettings>(registry, registry.FindTypeByName("RenderSettings"), "TestRenderSettings",
                                          kClassIDTestSlotManagerBase + 25);
}
const bool gSceneTestClassesAdded = AddObjectModelTestRegistration(&RegisterSceneTestClasses, nullptr);
} // namespace

void SceneTest::SetUp()
{
    PersistentTest::SetUp();
    m_PreviousDirectory = GetFileSystem().SetCurrentDirectory(m_Folder.c_str());
    gBuildScenes.clear();
    SetSceneBuildList(&kTestBuildList);
    scenes = CreateSceneManager();
}

void SceneTest::TearDown()
{
    GetPreloadManager().StopLoadingThread();
    DestroyPreloadManager();
    // Scene objects go before the scene records that list their roots.
    for (int i = 0; i < scenes->GetSceneCount(); ++i)
        while (Transform* root = scenes->GetSceneAt(i)->GetFirstRoot())
            DestroyHierarchy(root);
    DestroySceneManager();
    SetSceneBuildList(nullptr);
    GetFileSystem().SetCurrentDirectory(m_PreviousDirectory.c_str());
    PersistentTest::TearDown();
}

void SceneTest::WriteBuildScene(int index, const char* name, const SceneSpec& spec)
{
    const std::string levelFile = "level" + std::to_string(index);
    const std::string sharedFile = "sharedassets" + std::to_string(index) + ".assets";

    std::vector<Object*> assets;
    PreloadData* preload = NewTestObject<PreloadData>();
    std::vector<std::pair<Object*, int64_t>> sharedObjects = {{preload, 1}};
    for (const std::string& assetName : spec.assets)
    {
        SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
        asset->SetName(assetName.c_str());
        assets.push_back(asset);
        preload->m_Assets.push_back(PPtr<Object>(asset));
        sharedObjects.emplace_back(asset, static_cast<int64_t>(sharedObjects.size() + 1));
    }

    std::vector<std::pair<Object*, int64_t>> levelObjects;
    std::vector<Transform*> roots;
    for (size_t i = 0; i < spec.roots.size(); ++i)
    {
        Transform* root = NewTransform(spec.roots[i].c_str(), nullptr, true, false);
        Transform* child = NewTransform((spec.roots[i] + "/child").c_str(), root, true, false);
        roots.push_back(root);
        levelObjects.insert(levelObjects.end(), {{&root->GetGameObject(), 0}, {root, 0}});
        if (i == 0)
        {
            SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
            behaviour->target = child;
            if (!assets.empty())
                behaviour->others = {PPtr<Object>(assets[0])};
            root->GetGameObject().AddComponentInternal(behaviour);
            levelObjects.emplace_back(behaviour, 0);
        }
        levelObjects.insert(levelObjects.end(), {{&child->GetGameObject(), 0}, {child, 0}});
    }
    std::vector<Object*> managers;
    for (int i = 0; i < spec.renderSettings; ++i)
    {
        managers.push_back(NewTestObject<TestRenderSettings>());
        levelObjects.emplace_back(managers.back(), 0);
    }

    // The shared-assets file first: the level's references then find its objects there.
    WriteDataFile(sharedFile.c_str(), sharedObjects);
    WriteDataFile(levelFile.c_str(), levelObjects);
    for (Transform* root : roots)
        DestroyHierarchy(root);
    for (Object* object : managers)
        Object::DeleteObject(object);
    for (Object* asset : assets)
        Object::DeleteObject(asset);
    Object::DeleteObject(preload);

    if (gBuildScenes.size() <= static_cast<size_t>(index))
        gBuildScenes.resize(index + 1);
    gBuildScenes[index] = std::string("Assets/Scenes/") + name + ".velmo";
}

void SceneTest::WriteDataFile(const char* name, const std::vector<std::pair<Object*, int64_t>>& objects)
{
    // Files of the player data name each other relative to the data folder.
    SerializedFileWriter writer(m_Session, name);
    for (const auto& [object, localID] : objects)
        writer.AddObject(*object, localID);
    EXPECT_TRUE(writer.WriteToFile(Path(name).c_str()));
}

int SceneTest::RunFramesUntilDone(PreloadManagerOperation& operation, int maxFrames)
{
    // The loading thread starts with the first frame.
    GetPreloadManager().IntegratePerFrame();
    while (operation.GetState() == kPreloadOperationQueued)
        std::this_thread::yield();
    for (int frame = 1; frame <= maxFrames; ++frame)
    {
        if (operation.IsDone())
            return frame;
        // A frame here takes no time: it steps only once the loading thread has performed what it can
        // (the operations a scene change queues run there too).
        GetPreloadManager().WaitUntilLoadingThreadIdle();
        GetPreloadManager().IntegratePerFrame();
    }
    return operation.IsDone() ? maxFrames : -1;
}

RuntimeScene* SceneTest::LoadFirstLevel()
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = scenes->StartSceneLoad(BuildScenePath(0).c_str(), "level0",
                                                           "sharedassets0.assets", 0, kLoadSceneFirstLevel, false, &scene);
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    operation->Release();
    return scene;
}

GameObject* SceneTest::FindRoot(RuntimeScene& scene, const char* name)
{
    SceneRootListNode& head = scene.GetRoots();
    for (SceneRootListNode* node = head.next; node != &head; node = node->next)
        if (node->owner != nullptr && std::string(node->owner->GetName()) == name)
            return node->owner->GetGameObjectPtr();
    return nullptr;
}
