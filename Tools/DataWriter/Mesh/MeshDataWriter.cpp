#include "Tools/DataWriter/Mesh/MeshDataWriter.h"
#include <cmath>
#include <algorithm>
#include <cstdint>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Tools/DataWriter/Mesh/PrimitiveMeshes.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

bool WriteMeshFile(const std::string& path, const std::vector<Mesh*>& meshes, const MeshFileOptions& options)
{
    SerializedWriteSession session;
    SerializedFileWriteOptions fileOptions;
    fileOptions.bigEndian = options.bigEndian;
    fileOptions.typeTrees = options.typeTrees;
    SerializedFileWriter writer(session, path.c_str(), fileOptions);
    // The objects are transferred when the file is written: the asked level holds until then.
    std::vector<uint8_t> levels;
    int64_t id = 0;
    for (Mesh* mesh : meshes)
    {
        levels.push_back(mesh->GetMeshCompression());
        mesh->SetMeshCompression(static_cast<uint8_t>(options.compression));
        writer.AddObject(*mesh, ++id);
    }
    const bool written = writer.WriteToFile(path.c_str());
    for (size_t i = 0; i < meshes.size(); ++i)
        meshes[i]->SetMeshCompression(levels[i]);
    return written;
}

Mesh* CreateSampleMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(
        Object::CreateObjectOfType(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    const uint32_t n = 6;
    Vector3f positions[n], normals[n];
    float tangents[n * 4], uv0[n * 2], uv1[n * 3];
    ColorRGBA32 colors[n];
    for (uint32_t v = 0; v < n; ++v)
    {
        const float a = 0.5f * v;
        positions[v] = Vector3f(std::cos(a), std::sin(a), 0.25f * v);
        normals[v] = Normalize(Vector3f(std::cos(a), std::sin(a), v % 2 ? 0.5f : -0.5f));
        const float t[4] = {-std::sin(a), std::cos(a), 0, v % 2 ? 1.0f : -1.0f};
        std::copy(t, t + 4, tangents + v * 4);
        uv0[v * 2] = 0.2f * v;
        uv0[v * 2 + 1] = 1.0f - 0.1f * v;
        for (int i = 0; i < 3; ++i)
            uv1[v * 3 + i] = float(v) - i;
        colors[v] = ColorRGBA32(uint8_t(40 * v), uint8_t(255 - 40 * v), 128, 255);
    }
    mesh->SetVertices(positions, n);
    mesh->SetNormals(normals, n);
    mesh->SetTangents(tangents, n);
    mesh->SetUVs(0, uv0, 2, n);
    mesh->SetUVs(1, uv1, 3, n);
    mesh->SetColors32(colors, n);
    mesh->SetSubMeshCount(2, false);
    const uint32_t first[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t strip[4] = {2, 3, 4, 5};
    mesh->SetIndices(first, 6, 0, kMeshTopologyTriangles, 0);
    mesh->SetIndices(strip, 4, 1, kMeshTopologyTriangleStrip, 0);
    BoneWeights4 weights[n];
    for (uint32_t v = 0; v < n; ++v)
    {
        weights[v].weight[0] = 0.6f;
        weights[v].weight[1] = 0.4f;
        weights[v].boneIndex[0] = int32_t(v % 3);
        weights[v].boneIndex[1] = int32_t((v + 1) % 3);
    }
    mesh->SetBoneWeights(weights, n);
    Matrix4x4f poses[3];
    for (int b = 0; b < 3; ++b)
    {
        poses[b].SetIdentity();
        poses[b].Get(1, 3) = float(b);
    }
    mesh->SetBindposes(poses, 3);
    BlendShapeData shapes;
    shapes.vertices.push_back({Vector3f(0, 0, 1), Vector3f(0, 0.1f, 0), Vector3f(), 1});
    shapes.vertices.push_back({Vector3f(0, 0, 2), Vector3f(), Vector3f(), 1});
    shapes.vertices.push_back({Vector3f(1, 0, 0), Vector3f(), Vector3f(), 4});
    shapes.shapes.push_back({0, 1, true, false});
    shapes.shapes.push_back({1, 1, false, false});
    shapes.shapes.push_back({2, 1, false, false});
    shapes.channels.push_back({core::string("raise"), 0, 0, 2});
    shapes.channels.push_back({core::string("push"), 0, 2, 1});
    shapes.fullWeights.push_back(50);
    shapes.fullWeights.push_back(100);
    shapes.fullWeights.push_back(100);
    mesh->SetBlendShapeData(shapes);
    mesh->RecalculateBounds();
    return mesh;
}

bool WriteMeshFuzzCorpus(const std::string& folder, std::vector<std::string>& paths)
{
    struct Form
    {
        const char* suffix;
        MeshFileOptions options;
    };
    const Form forms[] = {
        {"plain", {0, false, true}},      {"level1", {1, false, true}}, {"level2-be", {2, true, true}},
        {"level3", {3, false, true}},     {"plain-be", {0, true, true}}, {"streamed", {0, false, false}},
        {"streamed-level2", {2, false, false}},
    };
    bool ok = true;
    for (const Form& form : forms)
    {
        Mesh* sample = CreateSampleMesh("sample");
        Mesh* cube = static_cast<Mesh*>(
            Object::CreateObjectOfType(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        cube->SetName("Cube.fbx");
        BuildPrimitiveMesh(*cube, "Cube.fbx");
        const std::string path = folder + "/mesh-" + form.suffix + ".assets";
        ok = WriteMeshFile(path, {sample, cube}, form.options) && ok;
        paths.push_back(path);
        Object::DeleteObject(sample);
        Object::DeleteObject(cube);
    }
    return ok;
}
