// Fuzz entry of the baked mesh readers: both kinds read from the same bytes, then a shape of what was
// read is built in a scene and stepped once.
#include <cstddef>
#include <cstdint>
#include "Platform/Kits/Physics/PhysicsKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PhysicsKit;
    static Scene* scene = Scene::Create(SceneDesc{});
    Geometry geometry;
    if (ConvexMesh* hull = ReadConvexMesh(data, size))
    {
        geometry.type = GeometryType::kConvexMesh;
        geometry.convexMesh = hull;
        Actor* actor = scene->CreateDynamicActor(Pose{});
        if (actor->CreateShape(geometry, nullptr, Pose{}) != nullptr)
            actor->UpdateMassAndInertia(1.0f);
        scene->Simulate(0.02f);
        scene->ReleaseActor(actor);
        ReleaseConvexMesh(hull);
    }
    if (TriangleMesh* mesh = ReadTriangleMesh(data, size))
    {
        geometry.type = GeometryType::kTriangleMesh;
        geometry.triangleMesh = mesh;
        Actor* actor = scene->CreateStaticActor(Pose{});
        actor->CreateShape(geometry, nullptr, Pose{});
        scene->Simulate(0.02f);
        scene->ReleaseActor(actor);
        ReleaseTriangleMesh(mesh);
    }
    return 0;
}
