// LOD group components: their stored form through the data writer and back (version 1 data with a fade mode
// per LOD included, more than eight LODs cut to eight), and their entry in the global manager while enabled
// and active: world reference point and size from the transform, forced LODs and the warnings.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Renderers/LODGroup.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/Renderers/RenderersDataWriter.h"

namespace
{
class LODGroupTest : public StoredObjectTest
{
  protected:
    LODGroupTest() : StoredObjectTest("lodgroup") {}
};

TEST_F(LODGroupTest, RoundTripKeepsEveryField)
{
    LODGroup* loaded = RoundTripAs(CreateSampleLODGroup());
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(Vector3f(0, 1, 0), loaded->GetLocalReferencePoint());
    EXPECT_EQ(4.0f, loaded->GetSize());
    EXPECT_EQ(kLODFadeCrossFade, loaded->GetFadeMode());
    EXPECT_TRUE(loaded->GetAnimateCrossFading());
    ASSERT_EQ(3, loaded->GetLODCount());
    EXPECT_EQ(0.3f, loaded->GetLOD(1).screenRelativeHeight);
    EXPECT_EQ(0.25f, loaded->GetLOD(2).fadeTransitionWidth);
    EXPECT_TRUE(loaded->GetEnabled());
}

// Version 1 kept a fade mode in every LOD; the first one's decides the group's, numbered the other way.
TEST_F(LODGroupTest, VersionOneFadeModes)
{
    const struct
    {
        int stored;
        int expected;
    } cases[] = {
        {1, kLODFadeSpeedTree}, {2, kLODFadeCrossFade}, {0, kLODFadeCrossFade}, {7, kLODFadeCrossFade}};
    for (const auto& c : cases)
    {
        LODGroup* loaded = RoundTripAs(
            CreateSampleLODGroup(),
            [&c](TypeTreeDocument& d)
            {
                EXPECT_TRUE(d.SetVersion("", 1));
                EXPECT_TRUE(d.SetTypeString("m_LODs/Array/data", "LODStruct50"));
                EXPECT_TRUE(d.AddPrimitiveField("m_LODs/Array/data", 1, "fadeMode", "int", c.stored));
            });
        ASSERT_NE(nullptr, loaded) << c.stored;
        EXPECT_EQ(c.expected, loaded->GetFadeMode()) << c.stored;
        ASSERT_EQ(3, loaded->GetLODCount());
        EXPECT_EQ(0.6f, loaded->GetLOD(0).screenRelativeHeight);
        EXPECT_EQ(0.25f, loaded->GetLOD(0).fadeTransitionWidth);
    }
}

TEST_F(LODGroupTest, StoredGroupsKeepAtMostEightLODs)
{
    LODGroup* group = NewObject<LODGroup>();
    LOD lods[8];
    for (int i = 0; i < 8; ++i)
        lods[i].screenRelativeHeight = 0.5f / float(i + 1);
    group->SetLODs(lods, 8);
    LODGroup* loaded = RoundTripAs(group,
                                   [](TypeTreeDocument& d)
                                   {
                                       // Two more elements in the stored array.
                                       TypeTreeDocument::Value* array = d.FindValue("m_LODs");
                                       ASSERT_NE(nullptr, array);
                                       auto& elements = array->children[0].children;
                                       elements.push_back(elements.back());
                                       elements.push_back(elements.back());
                                   });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(8, loaded->GetLODCount());
}

TEST_F(LODGroupTest, RegisteredWhileEnabledAndActive)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Tree", "Transform", "LODGroup", nullptr);
    ASSERT_NE(nullptr, gameObject);
    Transform* transform = gameObject->QueryComponent<Transform>();
    transform->SetLocalPosition(Vector3f(10, 0, 0));
    transform->SetLocalScale(Vector3f(2, -3, 1));
    LODGroup* group = gameObject->QueryComponent<LODGroup>();
    ASSERT_NE(nullptr, group);
    LOD lods[2];
    lods[0].screenRelativeHeight = 0.5f;
    lods[1].screenRelativeHeight = 0.25f;
    group->SetLODs(lods, 2);
    group->SetLocalReferencePoint(Vector3f(1, 1, 1));
    group->SetSize(2.0f);

    LODGroupManager& manager = GetLODGroupManager();
    const uint32_t index = group->GetLODGroupIndex();
    ASSERT_NE(0u, index);
    const LODGroupEntry& entry = manager.GetEntry(index);
    EXPECT_EQ(Vector3f(12, -3, 1), entry.worldReferencePoint);
    EXPECT_EQ(6.0f, entry.worldSize) << "size x the largest absolute world scale";
    EXPECT_EQ(2u, entry.lodCount);
    EXPECT_EQ(24.0f, entry.maxDistance);

    {
        LogCapture log;
        group->ForceLOD(2);
        EXPECT_EQ(1, log.Count("SetLODs: Attempting to force a LOD outside the number available LODs"));
    }
    group->ForceLOD(1);
    EXPECT_EQ(2, manager.GetEntry(index).forcedMask);
    group->ForceLOD(-1);
    EXPECT_EQ(0, manager.GetEntry(index).forcedMask);

    const size_t entries = manager.GetEntryCount();
    group->SetEnabled(false);
    EXPECT_EQ(0u, group->GetLODGroupIndex());
    EXPECT_EQ(entries - 1, manager.GetEntryCount());
    {
        LogCapture log;
        group->ForceLOD(0);
        EXPECT_EQ(1, log.Count("SetLODs: Attempting to force a LOD on a disabled LODGroup"));
    }
    group->SetEnabled(true);
    EXPECT_NE(0u, group->GetLODGroupIndex());
    gameObject->Deactivate(kNormalDeactivate);
    EXPECT_EQ(0u, group->GetLODGroupIndex());
}
} // namespace

namespace
{
// Culling's view of a group: each registered renderer is visible to a camera only in its own LODs, with the
// render-node fade of a cross-fade; a renderer of no group is always visible; removing a group moves the last
// one into its index and its renderers follow.
TEST_F(LODGroupTest, RenderersVisibleInTheirLODs)
{
    GameObject* near =
        CreateGameObjectWithComponents("Near", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    GameObject* far =
        CreateGameObjectWithComponents("Far", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    GameObject* loose =
        CreateGameObjectWithComponents("Loose", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    const int32_t nearID = near->QueryComponent<Renderer>()->GetInstanceID();
    const int32_t farID = far->QueryComponent<Renderer>()->GetInstanceID();
    const int32_t looseID = loose->QueryComponent<Renderer>()->GetInstanceID();

    GameObject* first = CreateGameObjectWithComponents("First", "Transform", "LODGroup", nullptr);
    GameObject* second = CreateGameObjectWithComponents("Second", "Transform", "LODGroup", nullptr);
    LOD lods[2];
    lods[0].screenRelativeHeight = 0.5f; // switch at distance 2 (size 1)
    lods[1].screenRelativeHeight = 0.1f; // culled past 10
    lods[0].fadeTransitionWidth = 0.5f;
    lods[0].renderers.push_back(LODRenderer{PPtr<Renderer>(near->QueryComponent<Renderer>())});
    lods[1].renderers.push_back(LODRenderer{PPtr<Renderer>(far->QueryComponent<Renderer>())});
    LODGroup* group = second->QueryComponent<LODGroup>();
    group->SetFadeMode(kLODFadeCrossFade);
    group->SetLODs(lods, 2);
    const uint32_t index = group->GetLODGroupIndex();
    ASSERT_NE(0u, index);

    // Removing the other group (added first) moves this one into its index; the renderers follow.
    first->QueryComponent<LODGroup>()->SetEnabled(false);
    EXPECT_NE(index, group->GetLODGroupIndex());
    uint32_t registered = 0;
    uint8_t membership = 0;
    ASSERT_TRUE(GetLODGroupManager().GetRendererLOD(farID, registered, membership));
    EXPECT_EQ(group->GetLODGroupIndex(), registered);
    EXPECT_EQ(2, membership);

    const float fov = 2.0f * std::atan(0.5f) * 180.0f / 3.14159265f; // relative distance = distance
    LODParameters camera;
    camera.fieldOfView = fov;
    double now = 100.0;
    const struct
    {
        float distance;
        bool nearVisible, farVisible;
    } cases[] = {{1.0f, true, false}, {1.9f, true, true}, {5.0f, false, true}, {20.0f, false, false}};
    for (const auto& c : cases)
    {
        camera.cameraPosition = Vector3f(0, 0, -c.distance);
        now += 1.0;
        const CameraLODResult result = GetLODGroupManager().ComputeCameraLOD(42, camera, 0.0f, now);
        EXPECT_EQ(c.nearVisible, IsRendererLODVisible(nearID, result)) << c.distance;
        EXPECT_EQ(c.farVisible, IsRendererLODVisible(farID, result)) << c.distance;
        EXPECT_TRUE(IsRendererLODVisible(looseID, result));
        if (c.nearVisible && c.farVisible)
        {
            // Inside LOD 0's band: complementary fades for the two renderers.
            const float nearFade = GetRendererLODFade(nearID, result);
            const float farFade = GetRendererLODFade(farID, result);
            EXPECT_NEAR(1.0f, nearFade + farFade, 1e-6f);
            EXPECT_GT(nearFade, 0.0f);
        }
    }
    GetLODGroupManager().RemoveCamera(42);

    // A camera's culling applies its own selection: at distance 5 only LOD 1 (and the loose renderer) stays.
    GameObject* eye = CreateGameObjectWithComponents("Eye", "Transform", "Camera", nullptr);
    eye->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -5.0f));
    Camera* camera3d = eye->QueryComponent<Camera>();
    camera3d->SetFov(fov);
    GetLODGroupManager().SetFrameTime(0.0f, now + 1.0);
    CullResults culled;
    camera3d->Cull(culled);
    std::vector<int32_t> visible;
    for (const VisibleRenderer& item : culled.visibleRenderers)
        visible.push_back(item.renderer->GetInstanceID());
    std::sort(visible.begin(), visible.end());
    std::vector<int32_t> expected = {farID, looseID};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, visible);
    GetLODGroupManager().RemoveCamera(camera3d->GetInstanceID());

    group->SetEnabled(false);
    EXPECT_FALSE(GetLODGroupManager().GetRendererLOD(nearID, registered, membership));
}
} // namespace
