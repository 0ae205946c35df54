// LOD selection per camera: distance bands, percentage and cross-fade bands, animated cross-fades (in, out
// and to culled), forced LODs, the quality level's first LOD, cameras that move within the reuse window,
// stale camera records, swap-removal of entries, and the render-node fade of each renderer.
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <vector>
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// A field of view whose selection scale 2 tan(fov / 2) is 1: relative distance = distance.
const float kUnitFov = 2.0f * std::atan(0.5f) * 180.0f / std::numbers::pi_v<float>;

LODParameters At(float distance)
{
    LODParameters p;
    p.fieldOfView = kUnitFov;
    p.cameraPosition = Vector3f(0.0f, 0.0f, -distance);
    return p;
}

// LODs ending at heights 0.6, 0.3 and 0.1 of a group of size 1: switch distances 1/0.6, 1/0.3 and 10.
LODGroupDescription ThreeLODs(int fadeMode = kLODFadeNone, bool animate = false, float width = 0.0f)
{
    LODGroupDescription d;
    d.fadeMode = fadeMode;
    d.animateCrossFading = animate;
    for (float h : {0.6f, 0.3f, 0.1f})
        d.lods.push_back({h, width, 1});
    return d;
}

struct Owner : LODGroupEntryOwner
{
    uint32_t index = 0;
    void SetLODGroupIndex(uint32_t i) override { index = i; }
};

struct Selection
{
    uint8_t mask;
    float fade;
};

class LODSelectionTest : public testing::Test
{
  protected:
    LODGroupManager manager;
    Owner owner;
    uint32_t group = 0;
    double now = 0.0;

    void Add(const LODGroupDescription& d, float size = 1.0f)
    {
        group = manager.AddLODGroup(&owner, d, Vector3f::zero, size);
        owner.index = group;
    }
    // One frame later (a new computation window) at the distance.
    Selection Frame(float distance, float deltaTime = 0.125f, int camera = 1)
    {
        now += 1.0;
        return Compute(distance, deltaTime, camera);
    }
    Selection Compute(float distance, float deltaTime = 0.125f, int camera = 1)
    {
        const CameraLODResult r = manager.ComputeCameraLOD(camera, At(distance), deltaTime, now);
        EXPECT_EQ(manager.GetEntryCount(), r.count);
        return {r.masks[group], r.fades[group]};
    }
};

TEST_F(LODSelectionTest, DistanceBandsAndFadeKinds)
{
    const struct
    {
        const char* name;
        LODGroupDescription description;
        float distance;
        uint8_t mask;
        float fade;
    } cases[] = {
        {"LOD 0", ThreeLODs(), 1.0f, 1, 0.0f},
        {"LOD 1", ThreeLODs(), 2.0f, 2, 0.0f},
        {"LOD 2", ThreeLODs(), 5.0f, 4, 0.0f},
        {"culled", ThreeLODs(), 20.0f, 0, 0.0f},
        // Percentage: from the distance at which the group fills the screen (its size) to the switch.
        {"percentage in LOD 0", ThreeLODs(kLODFadeSpeedTree), 1.5f, 1, 0.5f / (1.0f / 0.6f - 1.0f)},
        {"percentage in LOD 1", ThreeLODs(kLODFadeSpeedTree), 2.5f, 2, 0.5f},
        // Cross-fade band of LOD 0 with width 0.5: 1/0.6 - 1/(0.6 + 0.5 x 0.4) = 0.41667.
        {"inside the band", ThreeLODs(kLODFadeCrossFade, false, 0.5f), 1.5f, 3,
         (1.0f / 0.6f - 1.5f) / (1.0f / 0.6f - 1.25f)},
        {"before the band", ThreeLODs(kLODFadeCrossFade, false, 0.5f), 1.2f, 1, 0.0f},
        {"no LODs", LODGroupDescription{}, 1.0f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        manager.Clear();
        Add(c.description);
        const Selection s = Frame(c.distance);
        EXPECT_EQ(c.mask, s.mask) << c.name;
        EXPECT_NEAR(c.fade, s.fade, 1e-5f) << c.name;
    }
}

TEST_F(LODSelectionTest, ZeroSizeGroupIsAlwaysCulled)
{
    Add(ThreeLODs(kLODFadeCrossFade, false, 0.5f), 0.0f);
    for (float distance : {0.0f, 0.001f, 1.0f, 100.0f})
        EXPECT_EQ(0, Frame(distance).mask) << distance;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, manager.GetEntry(group).fadeInfo[i]);
}

TEST_F(LODSelectionTest, ForcedAndQualityLimitedLODs)
{
    Add(ThreeLODs());
    manager.ForceLOD(group, 2);
    EXPECT_EQ(4, Frame(1.0f).mask);
    manager.ForceLOD(group, -1);
    EXPECT_EQ(1, Frame(1.0f).mask);

    manager.SetMaximumLODLevel(1);
    EXPECT_EQ(2, Frame(1.0f).mask) << "LOD 1 is the finest a camera may pick";
    manager.SetMaximumLODLevel(3);
    EXPECT_EQ(0, Frame(1.0f).mask) << "no LOD left";
    manager.SetMaximumLODLevel(0);
    manager.SetLODBias(2.0f);
    EXPECT_EQ(1, Frame(2.0f).mask) << "the bias halves the relative distance";
}

// A camera moved and rendered again within the reuse window gets the LODs of its new position.
TEST_F(LODSelectionTest, MovedCameraWithinTheWindowIsRecomputed)
{
    Add(ThreeLODs());
    EXPECT_EQ(1, Frame(1.0f).mask);
    now += 0.0005;
    EXPECT_EQ(4, Compute(5.0f).mask);
    EXPECT_EQ(4, Compute(5.0f).mask);
    // Another camera keeps its own record.
    EXPECT_EQ(2, Compute(2.0f, 0.125f, 2).mask);
    EXPECT_EQ(4, Compute(5.0f).mask);
}

TEST_F(LODSelectionTest, AnimatedCrossFades)
{
    Add(ThreeLODs(kLODFadeCrossFade, true));
    EXPECT_EQ(kLODFadeAnimatedFromCoarser, manager.GetEntry(group).fadeInfo[0]);
    EXPECT_EQ(kLODFadeAnimatedBothWays, manager.GetEntry(group).fadeInfo[1]);
    EXPECT_EQ(1, Frame(1.0f).mask);

    // Moving away: LOD 0 fades out by deltaTime / duration = 0.25 per frame.
    const Selection away[] = {{3, 1.0f}, {3, 0.75f}, {3, 0.5f}, {3, 0.25f}, {2, 0.0f}};
    for (const Selection& expected : away)
    {
        const Selection s = Frame(2.0f);
        EXPECT_EQ(expected.mask, s.mask);
        EXPECT_FLOAT_EQ(expected.fade, s.fade);
    }
    // Moving closer: LOD 0 fades in from 0.
    const Selection closer[] = {{3, 0.0f}, {3, 0.25f}, {3, 0.5f}, {3, 0.75f}, {1, 0.0f}};
    for (const Selection& expected : closer)
    {
        const Selection s = Frame(1.0f);
        EXPECT_EQ(expected.mask, s.mask);
        EXPECT_FLOAT_EQ(expected.fade, s.fade);
    }
    // A jump of two LODs switches at once.
    EXPECT_EQ(4, Frame(5.0f).mask);
}

// Rendering twice in one window with different views advances an animated fade once.
TEST_F(LODSelectionTest, AnimatedFadesAdvanceOncePerWindow)
{
    Add(ThreeLODs(kLODFadeCrossFade, true));
    Frame(1.0f);
    EXPECT_EQ(3, Frame(2.0f).mask);
    const Selection first = Frame(2.0f);
    const Selection second = Compute(2.5f);
    EXPECT_FLOAT_EQ(0.75f, first.fade);
    EXPECT_FLOAT_EQ(0.75f, second.fade);
}

TEST_F(LODSelectionTest, AnimatedFadeOfTheLastLODEndsCulled)
{
    Add(ThreeLODs(kLODFadeCrossFade, true));
    EXPECT_EQ(4, Frame(5.0f).mask);
    const Selection out[] = {{12, 1.0f}, {12, 0.75f}, {12, 0.5f}, {12, 0.25f}, {8, 0.0f}, {8, 0.0f}};
    for (const Selection& expected : out)
    {
        const Selection s = Frame(20.0f);
        EXPECT_EQ(expected.mask, s.mask);
        EXPECT_FLOAT_EQ(expected.fade, s.fade);
    }
    // The culled bit belongs to no renderer.
    const CameraLODResult r = manager.ComputeCameraLOD(1, At(20.0f), 0.125f, now);
    for (uint8_t membership : {1, 2, 4})
        EXPECT_FALSE(IsLODVisible(r, group, membership));
}

TEST_F(LODSelectionTest, EighthLODCannotFadeToCulled)
{
    LODGroupDescription d;
    d.fadeMode = kLODFadeCrossFade;
    for (int i = 0; i < 8; ++i)
        d.lods.push_back({0.5f / float(1 << i), 0.5f, 1});
    LogCapture capture;
    Add(d);
    EXPECT_EQ(1, capture.Count("Cross-fading from LOD7 to Culled is disabled."));
    EXPECT_EQ(0u, manager.GetEntry(group).fadeInfo[7]);
    EXPECT_NE(0u, manager.GetEntry(group).fadeInfo[6]);
}

TEST_F(LODSelectionTest, StaleCamerasAndRemovedGroups)
{
    Owner second, third;
    Add(ThreeLODs());
    const uint32_t b = manager.AddLODGroup(&second, ThreeLODs(), Vector3f(0, 0, 100), 1.0f);
    const uint32_t c = manager.AddLODGroup(&third, ThreeLODs(), Vector3f(0, 0, 3), 1.0f);
    second.index = b;
    third.index = c;
    ASSERT_EQ(3u, c);
    manager.ComputeCameraLOD(1, At(1.0f), 0.1f, 10.0);
    manager.ComputeCameraLOD(2, At(1.0f), 0.1f, 10.3);
    // Removing the middle group moves the last one into its index; the camera arrays follow.
    manager.RemoveLODGroup(b);
    EXPECT_EQ(2u, third.index);
    EXPECT_EQ(3u, manager.GetEntryCount());
    const CameraLODResult r = manager.ComputeCameraLOD(1, At(1.0f), 0.1f, 10.0);
    ASSERT_EQ(3u, r.count);
    EXPECT_EQ(4, r.masks[2]) << "the moved group kept its camera state (LOD 2 at distance 4)";
    // Removing the last entry moves nothing.
    manager.RemoveLODGroup(2);
    EXPECT_EQ(2u, third.index);

    manager.RemoveStaleCameras(10.4);
    EXPECT_EQ(2u, manager.GetCameraCount());
    manager.RemoveStaleCameras(10.6);
    EXPECT_EQ(1u, manager.GetCameraCount());
    manager.RemoveCamera(2);
    EXPECT_EQ(0u, manager.GetCameraCount());
}

TEST(LODFade, RenderNodeFade)
{
    const struct
    {
        uint8_t membership, active;
        float fade, expected;
    } cases[] = {
        {1, 1, 0.3f, -0.3f},  {1, 1, -1.0f, 0.0f}, {1, 3, 0.3f, 0.3f},    {2, 3, 0.3f, 0.7f},
        {3, 3, 0.3f, 0.0f},   {1, 7, 0.3f, 0.0f},  {1, 3, 0.0f, 0.001f},  {2, 3, 1.0f, 1.0f - 0.999f},
        {1, 3, 0.5f, 0.499f}, {1, 3, 0.6f, 0.6f},  {8, 12, 0.25f, 0.75f}, {4, 12, 0.25f, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, ComputeLODFade(c.membership, c.active, c.fade), 1e-6f)
            << int(c.membership) << "/" << int(c.active) << "/" << c.fade;
}
} // namespace
