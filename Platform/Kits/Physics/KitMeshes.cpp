// Shapes and mass properties of cooked meshes.
#include "Platform/Kits/Physics/KitMeshes.h"
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

namespace PhysicsKit
{
namespace
{
// Margin of hulls cooked without inflation: keeps GJK away from exact touching.
constexpr float kDefaultHullMargin = 0.01f;
} // namespace

TriangleMesh::~TriangleMesh()
{
    delete bvh;
    delete array;
}

btCollisionShape* CreateConvexMeshShape(const ConvexMesh& mesh, const Vec3& scale)
{
    if (mesh.vertices.empty())
        return nullptr;
    btConvexHullShape* shape =
        new btConvexHullShape(&mesh.vertices[0].x, static_cast<int>(mesh.vertices.size()), sizeof(Vec3));
    shape->setLocalScaling(ToBt(scale));
    shape->setMargin(mesh.margin > 0.0f ? mesh.margin : kDefaultHullMargin);
    return shape;
}

btCollisionShape* CreateTriangleMeshShape(TriangleMesh& mesh, const Vec3& scale)
{
    if (mesh.indices.size() < 3 || mesh.vertices.empty())
        return nullptr;
    if (mesh.bvh == nullptr)
    {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(mesh.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(mesh.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
        part.m_vertexStride = sizeof(Vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        mesh.array = new btTriangleIndexVertexArray;
        mesh.array->addIndexedMesh(part, PHY_INTEGER);
        mesh.bvh = new btBvhTriangleMeshShape(mesh.array, true, true);
    }
    return new btScaledBvhTriangleMeshShape(mesh.bvh, ToBt(scale));
}

void ConvexMeshMassProperties(const ConvexMesh& mesh, const Vec3& scale, float& volume, btVector3& centroid,
                              btMatrix3x3& unitInertia)
{
    // Tetrahedra from the origin to every face triangle: volume, first and second moments.
    btVector3 s = ToBt(scale);
    double v = 0.0;
    double c[3] = {0, 0, 0};
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        btVector3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = ToBt(mesh.vertices[mesh.indices[i + k]]) * s;
        double det = p[0].dot(p[1].cross(p[2]));
        double tetra = det / 6.0;
        v += tetra;
        btVector3 sum = p[0] + p[1] + p[2];
        for (int a = 0; a < 3; ++a)
        {
            c[a] += tetra * sum[a] / 4.0;
            for (int b = 0; b < 3; ++b)
            {
                double self = 0.0;
                for (int k = 0; k < 3; ++k)
                    self += p[k][a] * p[k][b];
                m[a][b] += tetra / 20.0 * (self + sum[a] * sum[b]);
            }
        }
    }
    volume = static_cast<float>(v < 0.0 ? -v : v);
    if (volume <= 0.0f)
    {
        centroid.setZero();
        unitInertia.setIdentity();
        return;
    }
    for (int a = 0; a < 3; ++a)
        c[a] /= v;
    centroid.setValue(btScalar(c[0]), btScalar(c[1]), btScalar(c[2]));
    // Covariance about the centroid per unit mass, then the inertia tensor trace(C) E - C.
    double cov[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            cov[a][b] = m[a][b] / v - c[a] * c[b];
    double trace = cov[0][0] + cov[1][1] + cov[2][2];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            unitInertia[a][b] = btScalar((a == b ? trace : 0.0) - cov[a][b]);
}
} // namespace PhysicsKit
