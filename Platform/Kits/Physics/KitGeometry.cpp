// Geometries: their checks, their Bullet shapes and their mass properties.
#include <cmath>
#include "Platform/Kits/Physics/KitInternals.h"
#include "Platform/Kits/Physics/KitMeshes.h"

namespace PhysicsKit
{
namespace
{
bool PositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}
constexpr float kPi = 3.14159265358979f;
} // namespace

Geometry Geometry::Sphere(float radius)
{
    Geometry geometry;
    geometry.type = GeometryType::kSphere;
    geometry.radius = radius;
    return geometry;
}

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry geometry;
    geometry.type = GeometryType::kBox;
    geometry.halfExtents = halfExtents;
    return geometry;
}

Geometry Geometry::Capsule(float radius, float halfHeight, int axis)
{
    Geometry geometry;
    geometry.type = GeometryType::kCapsule;
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    geometry.axis = axis;
    return geometry;
}

bool Geometry::IsValid() const
{
    switch (type)
    {
    case GeometryType::kSphere:
        return PositiveFinite(radius);
    case GeometryType::kBox:
        return PositiveFinite(halfExtents.x) && PositiveFinite(halfExtents.y) &&
               PositiveFinite(halfExtents.z);
    case GeometryType::kCapsule:
        return PositiveFinite(radius) && std::isfinite(halfHeight) && halfHeight >= 0.0f && axis >= 0 &&
               axis <= 2;
    case GeometryType::kConvexMesh:
    case GeometryType::kTriangleMesh:
    {
        bool hasMesh = type == GeometryType::kConvexMesh ? convexMesh != nullptr : triangleMesh != nullptr;
        return hasMesh && IsFinite(meshScale) && meshScale.x != 0.0f && meshScale.y != 0.0f &&
               meshScale.z != 0.0f;
    }
    }
    return false;
}

btCollisionShape* CreateBulletShape(const Geometry& geometry, Shape* owner)
{
    btCollisionShape* shape = nullptr;
    switch (geometry.type)
    {
    case GeometryType::kSphere:
        shape = new btSphereShape(geometry.radius);
        break;
    case GeometryType::kBox:
        shape = new btBoxShape(ToBt(geometry.halfExtents));
        break;
    case GeometryType::kCapsule:
        if (geometry.axis == 0)
            shape = new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        else if (geometry.axis == 2)
            shape = new btCapsuleShapeZ(geometry.radius, 2.0f * geometry.halfHeight);
        else
            shape = new btCapsuleShape(geometry.radius, 2.0f * geometry.halfHeight);
        break;
    case GeometryType::kConvexMesh:
        shape = CreateConvexMeshShape(*geometry.convexMesh, geometry.meshScale);
        break;
    case GeometryType::kTriangleMesh:
        shape = CreateTriangleMeshShape(*geometry.triangleMesh, geometry.meshScale);
        break;
    }
    if (shape != nullptr)
    {
        shape->setUserIndex(kKitTag);
        shape->setUserPointer(owner);
    }
    return shape;
}

static float PrimitiveVolume(const Geometry& geometry)
{
    switch (geometry.type)
    {
    case GeometryType::kSphere:
        return 4.0f / 3.0f * kPi * geometry.radius * geometry.radius * geometry.radius;
    case GeometryType::kBox:
        return 8.0f * geometry.halfExtents.x * geometry.halfExtents.y * geometry.halfExtents.z;
    case GeometryType::kCapsule:
    {
        float r = geometry.radius;
        return kPi * r * r * (2.0f * geometry.halfHeight) + 4.0f / 3.0f * kPi * r * r * r;
    }
    case GeometryType::kConvexMesh:
    case GeometryType::kTriangleMesh:
        break;
    }
    return 0.0f;
}

static btVector3 PrimitiveUnitInertia(const Geometry& geometry)
{
    switch (geometry.type)
    {
    case GeometryType::kSphere:
    {
        float i = 0.4f * geometry.radius * geometry.radius;
        return btVector3(i, i, i);
    }
    case GeometryType::kBox:
    {
        float x2 = 4.0f * geometry.halfExtents.x * geometry.halfExtents.x;
        float y2 = 4.0f * geometry.halfExtents.y * geometry.halfExtents.y;
        float z2 = 4.0f * geometry.halfExtents.z * geometry.halfExtents.z;
        return btVector3((y2 + z2) / 12.0f, (x2 + z2) / 12.0f, (x2 + y2) / 12.0f);
    }
    case GeometryType::kCapsule:
    {
        // A cylinder of length h and two hemispheres, their masses by volume.
        float r = geometry.radius;
        float h = 2.0f * geometry.halfHeight;
        float cylinder = kPi * r * r * h;
        float spheres = 4.0f / 3.0f * kPi * r * r * r;
        float total = cylinder + spheres;
        float mc = cylinder / total;
        float ms = spheres / total;
        float along = mc * r * r * 0.5f + ms * 0.4f * r * r;
        float across =
            mc * (h * h / 12.0f + r * r / 4.0f) + ms * (0.4f * r * r + h * h / 4.0f + 3.0f * h * r / 8.0f);
        btVector3 inertia(across, across, across);
        inertia[geometry.axis] = along;
        return inertia;
    }
    case GeometryType::kConvexMesh:
    case GeometryType::kTriangleMesh:
        break;
    }
    return btVector3(0, 0, 0);
}

void GeometryMassProperties(const Geometry& geometry, float& volume, btVector3& centroid,
                            btMatrix3x3& unitInertia)
{
    if (geometry.type == GeometryType::kConvexMesh)
    {
        ConvexMeshMassProperties(*geometry.convexMesh, geometry.meshScale, volume, centroid, unitInertia);
        return;
    }
    volume = PrimitiveVolume(geometry);
    centroid.setZero();
    btVector3 diagonal = PrimitiveUnitInertia(geometry);
    unitInertia.setValue(diagonal.x(), 0, 0, 0, diagonal.y(), 0, 0, 0, diagonal.z());
}
} // namespace PhysicsKit
