// Cooking meshes (btConvexHullComputer for hulls) and their baked bytes with a checked reader.
#include <LinearMath/btConvexHullComputer.h>
#include <cmath>
#include <cstring>
#include <memory>
#include "Platform/Kits/Physics/KitMeshes.h"
#include "Platform/Kits/Physics/PhysicsKitMeshFormat.h"

namespace PhysicsKit
{
namespace
{
bool SourceIsValid(const MeshSource& source, bool needTriangles)
{
    if (source.vertices == nullptr || source.vertexCount == 0 || source.vertexCount > kBakedMeshMaxVertices)
        return false;
    for (uint32_t i = 0; i < source.vertexCount; ++i)
        if (!IsFinite(source.vertices[i]))
            return false;
    if (!needTriangles)
        return true;
    if (source.indices == nullptr || source.indexCount == 0 || source.indexCount % 3 != 0 ||
        source.indexCount > kBakedMeshMaxIndices)
        return false;
    for (uint32_t i = 0; i < source.indexCount; ++i)
        if (source.indices[i] >= source.vertexCount)
            return false;
    return true;
}

// Reads little-endian values from a byte range; every read checks the bytes left.
class Cursor
{
  public:
    Cursor(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Left(size) {}
    bool Read(void* out, size_t size)
    {
        if (size > m_Left)
            return false;
        std::memcpy(out, m_Bytes, size);
        m_Bytes += size;
        m_Left -= size;
        return true;
    }
    bool ReadU32(uint32_t& out)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool ReadF32(float& out)
    {
        uint32_t bits;
        if (!ReadU32(bits))
            return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }
    size_t Left() const { return m_Left; }

  private:
    const uint8_t* m_Bytes;
    size_t m_Left;
};

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

void Bake(uint32_t kind, float margin, const std::vector<Vec3>& vertices,
          const std::vector<uint32_t>& indices, std::vector<uint8_t>& out)
{
    out.clear();
    for (char c : kBakedMeshMagic)
        out.push_back(static_cast<uint8_t>(c));
    PutU32(out, kBakedMeshVersion);
    PutU32(out, kind);
    PutF32(out, margin);
    PutU32(out, static_cast<uint32_t>(vertices.size()));
    PutU32(out, static_cast<uint32_t>(indices.size()));
    for (const Vec3& v : vertices)
    {
        PutF32(out, v.x);
        PutF32(out, v.y);
        PutF32(out, v.z);
    }
    for (uint32_t index : indices)
        PutU32(out, index);
}

// The checked reader behind both mesh kinds.
bool ReadBaked(const uint8_t* bytes, size_t size, uint32_t expectedKind, float& margin,
               std::vector<Vec3>& vertices, std::vector<uint32_t>& indices)
{
    auto refuse = [](const char* why)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "baked mesh refused: %s", why);
        return false;
    };
    if (bytes == nullptr || size < kBakedMeshHeaderSize)
        return refuse("shorter than its header");
    Cursor cursor(bytes, size);
    char magic[4];
    uint32_t version = 0, kind = 0, vertexCount = 0, indexCount = 0;
    cursor.Read(magic, 4);
    cursor.ReadU32(version);
    cursor.ReadU32(kind);
    cursor.ReadF32(margin);
    cursor.ReadU32(vertexCount);
    cursor.ReadU32(indexCount);
    if (std::memcmp(magic, kBakedMeshMagic, 4) != 0)
        return refuse("not a baked mesh");
    if (version != kBakedMeshVersion)
        return refuse("unknown version");
    if (kind != expectedKind)
        return refuse("another kind of mesh");
    if (!std::isfinite(margin) || margin < 0.0f)
        return refuse("bad margin");
    if (vertexCount == 0 || vertexCount > kBakedMeshMaxVertices || indexCount > kBakedMeshMaxIndices ||
        indexCount % 3 != 0 || (expectedKind == kBakedTriangleMesh && indexCount == 0))
        return refuse("bad counts");
    // Counts are bounded above, so the products fit in 64 bits.
    uint64_t expected = uint64_t(vertexCount) * 12u + uint64_t(indexCount) * 4u;
    if (expected != cursor.Left())
        return refuse("size does not match the counts");
    vertices.resize(vertexCount);
    for (Vec3& v : vertices)
    {
        cursor.ReadF32(v.x);
        cursor.ReadF32(v.y);
        cursor.ReadF32(v.z);
        if (!IsFinite(v))
            return refuse("non-finite vertex");
    }
    indices.resize(indexCount);
    for (uint32_t& index : indices)
    {
        cursor.ReadU32(index);
        if (index >= vertexCount)
            return refuse("index beyond the vertices");
    }
    return true;
}

void ReleaseMeshOfGeometry(const Geometry& geometry)
{
    if (geometry.type == GeometryType::kConvexMesh)
        ReleaseConvexMesh(geometry.convexMesh);
    else if (geometry.type == GeometryType::kTriangleMesh)
        ReleaseTriangleMesh(geometry.triangleMesh);
}
} // namespace

ConvexMesh* CookConvexMesh(const MeshSource& source, float inflation)
{
    if (!SourceIsValid(source, false) || !std::isfinite(inflation) || inflation < 0.0f)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "CookConvexMesh: invalid mesh data");
        return nullptr;
    }
    btConvexHullComputer hull;
    hull.compute(&source.vertices[0].x, static_cast<int>(sizeof(Vec3)), static_cast<int>(source.vertexCount),
                 0, 0);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "CookConvexMesh: the hull is flat");
        return nullptr;
    }
    if (static_cast<uint32_t>(hull.vertices.size()) > kMaxHullVertices)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "CookConvexMesh: the hull has more than %u vertices", kMaxHullVertices);
        return nullptr;
    }
    std::unique_ptr<ConvexMesh> mesh(new ConvexMesh);
    mesh->margin = inflation;
    for (int i = 0; i < hull.vertices.size(); ++i)
        mesh->vertices.push_back(FromBt(hull.vertices[i]));
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Fan over the face's edge loop (counter-clockwise seen from outside).
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        uint32_t a = static_cast<uint32_t>(first->getSourceVertex());
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        while (edge->getTargetVertex() != static_cast<int>(a))
        {
            mesh->indices.push_back(a);
            mesh->indices.push_back(static_cast<uint32_t>(edge->getSourceVertex()));
            mesh->indices.push_back(static_cast<uint32_t>(edge->getTargetVertex()));
            edge = edge->getNextEdgeOfFace();
        }
    }
    return mesh.release();
}

TriangleMesh* CookTriangleMesh(const MeshSource& source)
{
    if (!SourceIsValid(source, true))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "CookTriangleMesh: invalid mesh data");
        return nullptr;
    }
    TriangleMesh* mesh = new TriangleMesh;
    mesh->vertices.assign(source.vertices, source.vertices + source.vertexCount);
    mesh->indices.assign(source.indices, source.indices + source.indexCount);
    return mesh;
}

void BakeConvexMesh(const ConvexMesh& mesh, std::vector<uint8_t>& out)
{
    Bake(kBakedConvexMesh, mesh.margin, mesh.vertices, mesh.indices, out);
}

void BakeTriangleMesh(const TriangleMesh& mesh, std::vector<uint8_t>& out)
{
    Bake(kBakedTriangleMesh, 0.0f, mesh.vertices, mesh.indices, out);
}

ConvexMesh* ReadConvexMesh(const uint8_t* bytes, size_t size)
{
    std::unique_ptr<ConvexMesh> mesh(new ConvexMesh);
    if (!ReadBaked(bytes, size, kBakedConvexMesh, mesh->margin, mesh->vertices, mesh->indices))
        return nullptr;
    if (mesh->vertices.size() > kMaxHullVertices || mesh->vertices.size() < 4 || mesh->indices.size() < 12)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__, "baked mesh refused: not a hull");
        return nullptr;
    }
    return mesh.release();
}

TriangleMesh* ReadTriangleMesh(const uint8_t* bytes, size_t size)
{
    std::unique_ptr<TriangleMesh> mesh(new TriangleMesh);
    float margin = 0.0f;
    if (!ReadBaked(bytes, size, kBakedTriangleMesh, margin, mesh->vertices, mesh->indices))
        return nullptr;
    return mesh.release();
}

void ReleaseConvexMesh(ConvexMesh* mesh)
{
    if (mesh != nullptr && --mesh->references == 0)
        delete mesh;
}

void ReleaseTriangleMesh(TriangleMesh* mesh)
{
    if (mesh != nullptr && --mesh->references == 0)
        delete mesh;
}

size_t GetConvexMeshVertexCount(const ConvexMesh& mesh)
{
    return mesh.vertices.size();
}
size_t GetTriangleMeshTriangleCount(const TriangleMesh& mesh)
{
    return mesh.indices.size() / 3;
}

void AddGeometryReferences(const Geometry& geometry)
{
    if (geometry.type == GeometryType::kConvexMesh)
        ++geometry.convexMesh->references;
    else if (geometry.type == GeometryType::kTriangleMesh)
        ++geometry.triangleMesh->references;
}

void ReleaseGeometryReferences(const Geometry& geometry)
{
    ReleaseMeshOfGeometry(geometry);
}
} // namespace PhysicsKit
