#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

Mesh* CreateTestMesh()
{
    Object* object = Object::CreateObjectOfType(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<Mesh*>(object);
}

void DestroyTestMesh(Mesh* mesh)
{
    Object::DeleteObject(mesh);
}

void SetQuad(Mesh& mesh)
{
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
}
