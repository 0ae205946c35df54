// Billboard renderers: the instance taken from the transform (world scale x and y, yaw wrapped into
// [0, 2 pi)), bounds from the asset, forgetting a deleted asset, one draw on the recording device, the stored
// form, and a LOD group whose last LOD is a billboard (percentage fade before it, cross-fade into it).
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/Renderers/BillboardRenderer.h"
#include "Runtime/Graphics/Renderers/LODGroup.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/Renderers/RenderersDataWriter.h"

namespace
{
class BillboardRendererTest : public StoredObjectTest
{
  protected:
    BillboardRendererTest() : StoredObjectTest("billboardrenderer") {}
};

TEST_F(BillboardRendererTest, InstanceBoundsAndDraw)
{
    GameObject* object = CreateGameObjectWithComponents("Tree", "Transform", "BillboardRenderer", nullptr);
    Transform* transform = object->QueryComponent<Transform>();
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    transform->SetLocalScale(Vector3f(2, 3, 5));
    const float yaw = -0.5f;
    transform->SetLocalRotation(EulerToQuaternion(Vector3f(0, yaw, 0), 4));
    BillboardRenderer* renderer = object->QueryComponent<BillboardRenderer>();
    ASSERT_NE(nullptr, renderer);

    GfxDeviceRecording device;
    EXPECT_FALSE(renderer->Draw(device, 0, 0)) << "no asset, nothing drawn";
    BillboardAsset* asset = CreateSampleBillboardAsset("tree");
    renderer->SetBillboard(asset);
    EXPECT_EQ(asset, renderer->GetBillboard());
    EXPECT_EQ(Vector3f(1.0f, 1.5f, 1.0f), renderer->GetLocalBounds().GetExtent());

    const BillboardInstance instance = renderer->GetInstance();
    EXPECT_NEAR(1.0f, instance.position.x, 1e-5f);
    EXPECT_NEAR(2.0f, instance.scaleX, 1e-5f);
    EXPECT_NEAR(3.0f, instance.scaleY, 1e-5f);
    EXPECT_NEAR(yaw + 2.0f * std::numbers::pi_v<float>, instance.rotation, 1e-5f);

    EXPECT_TRUE(renderer->Draw(device, 0, 0));
    EXPECT_EQ(1u, device.GetFrameStats().drawCalls);
    EXPECT_EQ(3u, device.GetFrameStats().triangles);

    // A changed asset changes the bounds; a deleted one is forgotten.
    asset->SetHeight(5.0f);
    EXPECT_EQ(2.5f, renderer->GetLocalBounds().GetExtent().y);
    Object::DeleteObject(asset);
    EXPECT_EQ(nullptr, renderer->GetBillboard());
    EXPECT_FALSE(renderer->Draw(device, 0, 0));
}

TEST_F(BillboardRendererTest, StoredFormAndDefaults)
{
    BillboardRenderer* renderer = NewObject<BillboardRenderer>();
    BillboardRenderer* loaded = RoundTripAs(renderer);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(nullptr, loaded->GetBillboard());
}

TEST_F(BillboardRendererTest, BillboardLastLODEndsThePercentageFade)
{
    GameObject* object = CreateGameObjectWithComponents("Tree", "Transform", "LODGroup", nullptr);
    GameObject* impostor =
        CreateGameObjectWithComponents("Impostor", "Transform", "BillboardRenderer", nullptr);
    LODGroup* group = object->QueryComponent<LODGroup>();
    LOD lods[3];
    const float heights[] = {0.6f, 0.3f, 0.1f};
    for (int i = 0; i < 3; ++i)
        lods[i].screenRelativeHeight = heights[i];
    lods[2].fadeTransitionWidth = 0.5f;
    LODRenderer billboard;
    billboard.renderer = impostor->QueryComponent<BillboardRenderer>();
    lods[2].renderers.push_back(billboard);
    group->SetFadeMode(kLODFadeSpeedTree);
    group->SetLODs(lods, 3);
    const LODGroupEntry& entry = GetLODGroupManager().GetEntry(group->GetLODGroupIndex());
    EXPECT_EQ(kLODFadePercentage, entry.fadeInfo[0]);
    EXPECT_EQ(0u, entry.fadeInfo[1]) << "the last mesh LOD: neither percentage nor band (no width)";
    EXPECT_NE(0u, entry.fadeInfo[2]) << "the billboard LOD cross-fades";
    EXPECT_EQ(4, group->GetLODMembershipMask(billboard.renderer));
}
} // namespace
