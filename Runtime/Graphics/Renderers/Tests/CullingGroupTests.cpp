// Culling groups: visibility against the camera's planes, distance bands and the clamp past the last
// distance, the two reports (spheres that became visible first), the refusals, erase and queries, groups of
// other or destroyed cameras, groups disabled inside their callback, and a large evaluation split over job
// workers that agrees with a plain loop.
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>
#include "Runtime/Graphics/Renderers/CullingGroup.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
constexpr int32_t kCamera = 7;
const Plane kRightHalf[] = {Plane{Vector3f(1, 0, 0), 0.0f}}; // x >= 0 is inside

bool NoCameraExists(int32_t)
{
    return false;
}
bool OtherCameraExists(int32_t id)
{
    return id != 0;
}
bool NoTransform(int32_t, Vector3f&)
{
    return false;
}

struct Recorder
{
    std::vector<std::vector<CullingGroupStateChange>> reports;
    static void Receive(void* userData, CullingGroup&, const CullingGroupStateChange* changes, size_t count)
    {
        static_cast<Recorder*>(userData)->reports.emplace_back(changes, changes + count);
    }
};

void Cull(bool (*cameraExists)(int32_t) = NoCameraExists)
{
    CullingGroupCamera camera;
    camera.instanceID = kCamera;
    camera.planes = kRightHalf;
    camera.planeCount = 1;
    CullingGroupManager::CullAndSendEvents(camera, cameraExists, NoTransform);
}

TEST(CullingGroup, VisibilityReportsVisibleChangesFirst)
{
    BoundingSphere spheres[] = {{{5, 0, 0}, 1}, {{-5, 0, 0}, 1}, {{-0.5f, 0, 0}, 1}};
    CullingGroup group;
    Recorder recorder;
    group.SetEventCallback(Recorder::Receive, &recorder);
    group.SetBoundingSpheres(spheres, 3);
    group.SetTargetCamera(kCamera);
    Cull();
    EXPECT_EQ(0x80, group.GetState(0));
    EXPECT_EQ(0x00, group.GetState(1));
    EXPECT_EQ(0x80, group.GetState(2)) << "touching the plane within its radius";
    ASSERT_EQ(2u, recorder.reports.size());
    ASSERT_EQ(2u, recorder.reports[0].size());
    EXPECT_EQ(0, recorder.reports[0][0].index);
    EXPECT_EQ(0x80, recorder.reports[0][0].currentState);
    EXPECT_TRUE(recorder.reports[1].empty());

    // One sphere leaves, another arrives: the arrival in the first report, the departure in the second.
    spheres[0].center.x = -5;
    spheres[1].center.x = 5;
    recorder.reports.clear();
    Cull();
    ASSERT_EQ(2u, recorder.reports.size());
    ASSERT_EQ(1u, recorder.reports[0].size());
    EXPECT_EQ(1, recorder.reports[0][0].index);
    ASSERT_EQ(1u, recorder.reports[1].size());
    EXPECT_EQ(0, recorder.reports[1][0].index);
    EXPECT_EQ(0x80, recorder.reports[1][0].previousState);
    EXPECT_EQ(0x00, recorder.reports[1][0].currentState);

    // Nothing changed: two empty reports.
    recorder.reports.clear();
    Cull();
    ASSERT_EQ(2u, recorder.reports.size());
    EXPECT_TRUE(recorder.reports[0].empty() && recorder.reports[1].empty());
}

TEST(CullingGroup, DistanceBandsAndTheClamp)
{
    const struct
    {
        float x;
        float last;
        uint8_t state;
    } cases[] = {
        {15, 20, 0x81},
        {5, 20, 0x80},
        {25, 20, 0x02}, // beyond the last finite distance: invisible
        {25, std::numeric_limits<float>::infinity(), 0x81},
        {10.5f, 20, 0x80}, // within radius of the first
    };
    for (const auto& c : cases)
    {
        BoundingSphere sphere{{c.x, 0, 0}, 1};
        CullingGroup group;
        group.SetBoundingSpheres(&sphere, 1);
        group.SetTargetCamera(kCamera);
        const float distances[] = {10, c.last};
        ASSERT_TRUE(group.SetBoundingDistances(distances, 2));
        group.SetDistanceReferencePoint(Vector3f(0, 0, 0));
        Cull();
        EXPECT_EQ(c.state, group.GetState(0)) << c.x << " / " << c.last;
        EXPECT_EQ(c.state & 0x7F, group.GetDistance(0));
    }
}

TEST(CullingGroup, RefusedArguments)
{
    CullingGroup group;
    const float unsorted[] = {10, 5};
    const float first[] = {10, 20};
    ASSERT_TRUE(group.SetBoundingDistances(first, 2));
    {
        LogCapture log;
        EXPECT_FALSE(group.SetBoundingDistances(unsorted, 2));
        EXPECT_EQ(1, log.Count("CullingGroup bounding distances must be sorted in ascending order."));
    }
    std::vector<float> many(128);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = float(i);
    {
        LogCapture log;
        EXPECT_FALSE(group.SetBoundingDistances(many.data(), 128));
        EXPECT_EQ(1, log.Count("CullingGroup only supports a maximum of 127 bounding distances."));
    }
    EXPECT_TRUE(group.SetBoundingDistances(many.data(), 127));
    const float equal[] = {3, 3};
    EXPECT_TRUE(group.SetBoundingDistances(equal, 2));

    BoundingSphere spheres[5] = {};
    for (int i = 0; i < 5; ++i)
        spheres[i].radius = float(i);
    group.SetBoundingSpheres(spheres, 5);
    {
        LogCapture log;
        EXPECT_FALSE(group.SetBoundingSphereCount(6));
        EXPECT_EQ(1, log.Count("Bounding sphere count must be less or equal to the bounding sphere array."));
    }
    EXPECT_TRUE(group.SetBoundingSphereCount(5));
    EXPECT_TRUE(group.EraseSwapBack(2));
    EXPECT_EQ(4, group.GetBoundingSphereCount());
    EXPECT_EQ(4.0f, spheres[2].radius) << "the last sphere moved into the script's array too";
    {
        LogCapture log;
        EXPECT_FALSE(group.EraseSwapBack(4));
        EXPECT_EQ(1, log.Count("CullingGroup index is out of bounds"));
    }
    EXPECT_EQ(-1, group.IsVisible(4));
    EXPECT_EQ(-1, group.GetDistance(-1));
}

TEST(CullingGroup, QueryIndices)
{
    BoundingSphere spheres[10];
    for (int i = 0; i < 10; ++i)
        spheres[i] = {{i % 2 == 0 ? 5.0f : -5.0f, 0, 0}, 1};
    CullingGroup group;
    group.SetBoundingSpheres(spheres, 10);
    group.SetTargetCamera(kCamera);
    Cull();
    int32_t result[10];
    EXPECT_EQ(2, group.QueryIndices(true, 0, kCullingQueryNormal, result, 3, 0)) << "spheres 0 to 2 only";
    EXPECT_EQ(0, result[0]);
    EXPECT_EQ(2, result[1]);
    EXPECT_EQ(5, group.QueryIndices(false, 0, kCullingQueryNormal, nullptr, 0, 0));
    EXPECT_EQ(3, group.QueryIndices(false, 9, kCullingQueryIgnoreDistance, result, 10, 4));
    EXPECT_EQ(5, result[0]);
    EXPECT_EQ(6, group.QueryIndices(true, 0, kCullingQueryIgnoreVisibility, result, 10, 4));
    EXPECT_EQ(-1, group.QueryIndices(true, 0, kCullingQueryNormal, result, 10, -1));
    EXPECT_EQ(0, group.QueryIndices(true, 0, kCullingQueryNormal, result, 10, 10));
}

// A group of another camera takes no part; one whose camera is gone still gets distance bands, reads
// invisible and reports nothing.
TEST(CullingGroup, OtherAndDestroyedCameras)
{
    BoundingSphere sphere{{15, 0, 0}, 1};
    CullingGroup group;
    Recorder recorder;
    group.SetEventCallback(Recorder::Receive, &recorder);
    group.SetBoundingSpheres(&sphere, 1);
    const float distances[] = {10, 20};
    group.SetBoundingDistances(distances, 2);
    group.SetTargetCamera(99);
    Cull(OtherCameraExists);
    EXPECT_EQ(0, group.GetState(0)) << "another camera's group is not evaluated";
    Cull(NoCameraExists);
    EXPECT_EQ(0x01, group.GetState(0));
    EXPECT_TRUE(recorder.reports.empty());
}

// A group that disables itself in its callback leaves the list; the group moved into its slot is not
// reported in that evaluation, and is in the next.
TEST(CullingGroup, DisabledInsideItsCallback)
{
    BoundingSphere sphere{{5, 0, 0}, 1};
    CullingGroup first, second;
    struct State
    {
        CullingGroup* self;
        int calls = 0;
    } firstState{&first}, secondState{&second};
    auto disableSelf = [](void* userData, CullingGroup&, const CullingGroupStateChange*, size_t)
    {
        State& state = *static_cast<State*>(userData);
        ++state.calls;
        state.self->SetEnabled(false);
    };
    auto count = [](void* userData, CullingGroup&, const CullingGroupStateChange*, size_t)
    { ++static_cast<State*>(userData)->calls; };
    for (CullingGroup* g : {&first, &second})
    {
        g->SetBoundingSpheres(&sphere, 1);
        g->SetTargetCamera(kCamera);
    }
    first.SetEventCallback(disableSelf, &firstState);
    second.SetEventCallback(count, &secondState);
    Cull();
    EXPECT_EQ(1, firstState.calls);
    EXPECT_FALSE(first.GetEnabled());
    EXPECT_EQ(0, secondState.calls) << "moved into a slot already passed";
    Cull();
    EXPECT_EQ(2, secondState.calls);
}

// 20,000 spheres over several job workers: the same states as a plain loop.
TEST(CullingGroup, JobsAgreeWithAPlainLoop)
{
    InitializeJobSystemWithWorkers(4);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    std::vector<BoundingSphere> spheres(20000);
    for (BoundingSphere& s : spheres)
        s = {{coordinate(random), coordinate(random), coordinate(random)}, 0.5f};
    std::vector<CullingGroup*> groups;
    for (int g = 0; g < 3; ++g)
    {
        CullingGroup* group = new CullingGroup;
        group->SetBoundingSpheres(spheres.data() + g * 6000, g == 2 ? 8000 : 6000);
        group->SetTargetCamera(g == 1 ? 0 : kCamera);
        const float distances[] = {10, 20, 40};
        group->SetBoundingDistances(distances, 3);
        group->SetDistanceReferencePoint(Vector3f(1, 2, 3));
        groups.push_back(group);
    }
    Cull();
    for (int g = 0; g < 3; ++g)
        for (int32_t i = 0; i < groups[g]->GetBoundingSphereCount(); ++i)
        {
            const BoundingSphere& s = spheres[size_t(g * 6000 + i)];
            const float d = Magnitude(s.center - Vector3f(1, 2, 3));
            const int band = (d > 10.5f) + (d > 20.5f) + (d > 40.5f);
            const bool visible = g != 1 && s.center.x >= -0.5f && band < 3;
            ASSERT_EQ(uint8_t(band | (visible ? 0x80 : 0)), groups[g]->GetState(i)) << g << "/" << i;
        }
    for (CullingGroup* group : groups)
        delete group;
    CleanupJobSystem();
}
} // namespace
