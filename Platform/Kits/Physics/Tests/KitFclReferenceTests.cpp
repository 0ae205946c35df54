// The kit's penetration and overlap answers against an independent collision library (Debian's FCL, tests
// only): convex pairs at random poses (overlap decided alike; the depth against FCL's where FCL computes it
// exactly: spheres and boxes, within the kit's rounding of box edges; against the closed form for two
// capsules; and for every pair, moving by the answer separates the shapes) and overlap queries against a
// triangle mesh. Poses where FCL finds the shapes nearly touching are left out: there the two libraries'
// tolerances decide differently, and neither answer is wrong.
#include <gtest/gtest.h>

#include <fcl/fcl.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/Kits/Physics/PhysicsKit.h"

using namespace PhysicsKit;

namespace
{
// How near to touching a pose may be and still be compared; the depth tolerance (Bullet rounds box edges
// and corners by its collision margin, FCL does not).
constexpr double kUndecided = 0.02;
constexpr float kDepthTolerance = 0.04f;

// An irregular octahedron: its vertices and its eight faces (counter-clockwise seen from outside).
const std::vector<Vec3>& OctahedronPoints()
{
    static const std::vector<Vec3> points = {{0.7f, 0, 0},  {-0.5f, 0, 0}, {0, 0.9f, 0},
                                             {0, -0.6f, 0}, {0, 0, 0.8f},  {0, 0, -0.4f}};
    return points;
}
const int kOctahedronFaces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                    {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};

fcl::Transform3d ToFcl(const Pose& pose)
{
    fcl::Transform3d transform = fcl::Transform3d::Identity();
    transform.translation() = fcl::Vector3d(pose.p.x, pose.p.y, pose.p.z);
    transform.linear() = fcl::Quaterniond(pose.q.w, pose.q.x, pose.q.y, pose.q.z).toRotationMatrix();
    return transform;
}

// The kit geometry as an FCL object at the pose. Capsules lie along z in FCL: turned onto the kit's axis.
std::shared_ptr<fcl::CollisionGeometryd> ToFclGeometry(const Geometry& geometry, fcl::Transform3d& localTurn)
{
    localTurn = fcl::Transform3d::Identity();
    switch (geometry.type)
    {
    case GeometryType::kSphere:
        return std::make_shared<fcl::Sphered>(geometry.radius);
    case GeometryType::kBox:
        return std::make_shared<fcl::Boxd>(2.0 * geometry.halfExtents.x, 2.0 * geometry.halfExtents.y,
                                           2.0 * geometry.halfExtents.z);
    case GeometryType::kCapsule:
        if (geometry.axis == 0)
            localTurn.linear() = fcl::AngleAxisd(M_PI / 2, fcl::Vector3d::UnitY()).toRotationMatrix();
        else if (geometry.axis == 1)
            localTurn.linear() = fcl::AngleAxisd(-M_PI / 2, fcl::Vector3d::UnitX()).toRotationMatrix();
        return std::make_shared<fcl::Capsuled>(geometry.radius, 2.0 * geometry.halfHeight);
    case GeometryType::kConvexMesh:
    {
        auto vertices = std::make_shared<std::vector<fcl::Vector3d>>();
        for (const Vec3& v : OctahedronPoints())
            vertices->emplace_back(v.x, v.y, v.z);
        auto faces = std::make_shared<std::vector<int>>();
        for (const int* face : kOctahedronFaces)
            faces->insert(faces->end(), {3, face[0], face[1], face[2]});
        return std::make_shared<fcl::Convexd>(vertices, 8, faces);
    }
    default:
        return nullptr;
    }
}

struct FclAnswer
{
    bool overlap = false;
    double depth = 0.0;
    double distance = 0.0; // when apart
};

FclAnswer AskFcl(const Geometry& a, const Pose& poseA, const Geometry& b, const Pose& poseB)
{
    fcl::Transform3d turnA, turnB;
    std::shared_ptr<fcl::CollisionGeometryd> geometryA = ToFclGeometry(a, turnA);
    std::shared_ptr<fcl::CollisionGeometryd> geometryB = ToFclGeometry(b, turnB);
    fcl::CollisionObjectd objectA(geometryA, ToFcl(poseA) * turnA);
    fcl::CollisionObjectd objectB(geometryB, ToFcl(poseB) * turnB);
    fcl::CollisionRequestd request(8, true);
    request.gjk_solver_type = fcl::GST_LIBCCD;
    fcl::CollisionResultd result;
    fcl::collide(&objectA, &objectB, request, result);
    FclAnswer answer;
    answer.overlap = result.isCollision();
    for (size_t i = 0; i < result.numContacts(); ++i)
        answer.depth = std::max(answer.depth, result.getContact(i).penetration_depth);
    if (!answer.overlap)
    {
        fcl::DistanceRequestd distanceRequest;
        fcl::DistanceResultd distanceResult;
        fcl::distance(&objectA, &objectB, distanceRequest, distanceResult);
        answer.distance = distanceResult.min_distance;
    }
    return answer;
}

// The closed-form depth of two capsules: the sum of the radii less the distance of their segments. The
// distance from a point of one segment to the other segment is convex along the first, so a ternary
// search finds its minimum.
double CapsuleDepth(const Geometry& a, const Pose& poseA, const Geometry& b, const Pose& poseB)
{
    auto segment = [](const Geometry& g, const Pose& pose, fcl::Vector3d& s0, fcl::Vector3d& s1)
    {
        fcl::Vector3d along = fcl::Vector3d::Zero();
        along[g.axis] = g.halfHeight;
        const fcl::Quaterniond q(pose.q.w, pose.q.x, pose.q.y, pose.q.z);
        const fcl::Vector3d centre(pose.p.x, pose.p.y, pose.p.z);
        s0 = centre + q * along;
        s1 = centre - q * along;
    };
    fcl::Vector3d a0, a1, b0, b1;
    segment(a, poseA, a0, a1);
    segment(b, poseB, b0, b1);
    const fcl::Vector3d d = b1 - b0;
    auto distance = [&](double u)
    {
        const fcl::Vector3d p = a0 + (a1 - a0) * u;
        const double t = std::clamp((p - b0).dot(d) / d.dot(d), 0.0, 1.0);
        return (p - (b0 + d * t)).norm();
    };
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 200; ++i)
    {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        if (distance(m1) <= distance(m2))
            hi = m2;
        else
            lo = m1;
    }
    return a.radius + b.radius - distance(0.5 * (lo + hi));
}

Quat RandomRotation(std::mt19937& engine)
{
    std::normal_distribution<float> gauss;
    float x = gauss(engine), y = gauss(engine), z = gauss(engine), w = gauss(engine);
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    return Quat{x / length, y / length, z / length, w / length};
}

class KitFclReference : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::vector<Vec3>& points = OctahedronPoints();
        hull = CookConvexMesh(MeshSource{points.data(), (uint32_t)points.size(), nullptr, 0}, 0.0f);
        ASSERT_NE(nullptr, hull);
    }
    void TearDown() override { ReleaseConvexMesh(hull); }

    Geometry Hull() const
    {
        Geometry geometry;
        geometry.type = GeometryType::kConvexMesh;
        geometry.convexMesh = hull;
        return geometry;
    }

    ConvexMesh* hull = nullptr;
};

TEST_F(KitFclReference, ConvexPairsAtRandomPosesPenetrateAsFclSays)
{
    // FCL's depth is exact for spheres and boxes; its convex solver's depth for capsules and hulls is an
    // estimate (it overshoots the closed form by up to half the true depth), so there only its overlap
    // decision is used.
    enum DepthReference
    {
        kFclDepth,
        kClosedForm,
        kSeparationOnly,
    };
    const struct
    {
        const char* name;
        Geometry a;
        Geometry b;
        DepthReference depth;
    } pairs[] = {
        {"sphere, sphere", Geometry::Sphere(0.6f), Geometry::Sphere(0.9f), kFclDepth},
        {"box, sphere", Geometry::Box({0.5f, 0.8f, 0.3f}), Geometry::Sphere(0.7f), kFclDepth},
        {"box, box", Geometry::Box({0.5f, 0.8f, 0.3f}), Geometry::Box({0.9f, 0.2f, 0.6f}), kFclDepth},
        {"capsule, box", Geometry::Capsule(0.3f, 0.6f, 0), Geometry::Box({0.7f, 0.4f, 0.5f}),
         kSeparationOnly},
        {"capsule, capsule", Geometry::Capsule(0.3f, 0.6f, 1), Geometry::Capsule(0.4f, 0.3f, 2), kClosedForm},
        {"hull, sphere", Hull(), Geometry::Sphere(0.5f), kSeparationOnly},
        {"hull, box", Hull(), Geometry::Box({0.4f, 0.6f, 0.5f}), kSeparationOnly},
    };
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> offset(-1.6f, 1.6f);
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.name);
        int compared = 0, overlapping = 0;
        for (int i = 0; i < 300; ++i)
        {
            const Pose poseA{Vec3{offset(engine), offset(engine), offset(engine)}, RandomRotation(engine)};
            const Pose poseB{Vec3{0, 0, 0}, RandomRotation(engine)};
            const FclAnswer reference = AskFcl(pair.a, poseA, pair.b, poseB);
            if ((reference.overlap && reference.depth < kUndecided) ||
                (!reference.overlap && reference.distance < kUndecided))
                continue;
            ++compared;
            Vec3 direction;
            float depth = 0.0f;
            const bool overlap = ComputePenetration(pair.a, poseA, pair.b, poseB, direction, depth);
            ASSERT_EQ(reference.overlap, overlap) << "pose " << i;
            if (!overlap)
                continue;
            ++overlapping;
            if (pair.depth == kFclDepth)
            {
                EXPECT_NEAR(reference.depth, depth, kDepthTolerance) << "pose " << i;
            }
            else if (pair.depth == kClosedForm)
            {
                EXPECT_NEAR(CapsuleDepth(pair.a, poseA, pair.b, poseB), depth, 1e-3) << "pose " << i;
            }
            // Moving a by the answer separates the pair (FCL agrees).
            Pose moved = poseA;
            const float push = depth + 2.0f * (float)kUndecided;
            moved.p = Vec3{poseA.p.x + direction.x * push, poseA.p.y + direction.y * push,
                           poseA.p.z + direction.z * push};
            EXPECT_FALSE(AskFcl(pair.a, moved, pair.b, poseB).overlap) << "pose " << i;
        }
        EXPECT_GT(compared, 200);
        EXPECT_GT(overlapping, 25);
    }
}

// A bumpy triangle floor (a height grid) in the scene; spheres and boxes at random poses above and through
// it overlap it exactly when FCL's mesh says so.
TEST_F(KitFclReference, OverlapsWithATriangleMeshAsFclSays)
{
    const int n = 8;
    std::vector<Vec3> vertices;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            vertices.push_back(Vec3{(float)x - n / 2.0f, 0.6f * std::sin(0.9f * x) * std::cos(0.7f * z),
                                    (float)z - n / 2.0f});
    std::vector<uint32_t> indices;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            const uint32_t i = (uint32_t)(z * (n + 1) + x);
            indices.insert(indices.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
        }
    TriangleMesh* mesh = CookTriangleMesh(
        MeshSource{vertices.data(), (uint32_t)vertices.size(), indices.data(), (uint32_t)indices.size()});
    ASSERT_NE(nullptr, mesh);
    Scene* scene = Scene::Create(SceneDesc{});
    Actor* floor = scene->CreateStaticActor(Pose{});
    Geometry floorGeometry;
    floorGeometry.type = GeometryType::kTriangleMesh;
    floorGeometry.triangleMesh = mesh;
    ASSERT_NE(nullptr, floor->CreateShape(floorGeometry, nullptr, Pose{}));
    ReleaseTriangleMesh(mesh);

    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    std::vector<fcl::Vector3d> points;
    for (const Vec3& v : vertices)
        points.emplace_back(v.x, v.y, v.z);
    std::vector<fcl::Triangle> triangles;
    for (size_t i = 0; i < indices.size(); i += 3)
        triangles.emplace_back(indices[i], indices[i + 1], indices[i + 2]);
    model->beginModel();
    model->addSubModel(points, triangles);
    model->endModel();
    fcl::CollisionObjectd floorObject(model, fcl::Transform3d::Identity());

    // Spheres and boxes only: FCL 0.7 misses overlaps of capsules and convex meshes with triangle meshes
    // (checked against a brute-force distance to every triangle), so those are no reference here.
    const Geometry shapes[] = {Geometry::Sphere(0.5f), Geometry::Box({0.6f, 0.3f, 0.4f}),
                               Geometry::Sphere(0.2f), Geometry::Box({1.2f, 0.1f, 0.2f})};
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> across(-3.0f, 3.0f), height(-0.8f, 1.8f);
    int compared = 0, overlapping = 0;
    for (int i = 0; i < 400; ++i)
    {
        const Geometry& shape = shapes[i % 4];
        const Pose pose{Vec3{across(engine), height(engine), across(engine)}, RandomRotation(engine)};
        fcl::Transform3d turn;
        fcl::CollisionObjectd object(ToFclGeometry(shape, turn), ToFcl(pose) * turn);
        fcl::CollisionRequestd request;
        request.gjk_solver_type = fcl::GST_LIBCCD;
        fcl::CollisionResultd result;
        fcl::collide(&object, &floorObject, request, result);
        fcl::DistanceRequestd distanceRequest;
        fcl::DistanceResultd distanceResult;
        fcl::distance(&object, &floorObject, distanceRequest, distanceResult);
        // Decided poses only: clearly apart, or clearly crossing the surface (a shape wholly under the
        // bumpy sheet touches no triangle and counts as apart for both).
        if (!result.isCollision() && distanceResult.min_distance < kUndecided)
            continue;
        if (result.isCollision())
        {
            bool clear = true;
            for (float dy : {-(float)kUndecided, (float)kUndecided})
            {
                Pose shifted = pose;
                shifted.p.y += dy;
                fcl::CollisionObjectd moved(ToFclGeometry(shape, turn), ToFcl(shifted) * turn);
                fcl::CollisionResultd movedResult;
                fcl::collide(&moved, &floorObject, request, movedResult);
                clear = clear && movedResult.isCollision();
            }
            if (!clear)
                continue;
        }
        ++compared;
        std::vector<Shape*> found;
        scene->Overlap(shape, pose, nullptr, found);
        EXPECT_EQ(result.isCollision(), !found.empty()) << "pose " << i << ", shape " << i % 4;
        overlapping += result.isCollision();
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(overlapping, 60);
    scene->Release();
}
} // namespace
