#pragma once
// The data writer's mesh part: files of meshes (plain or compressed at levels 1-3, either byte order,
// with or without type trees) and the seed corpus of the mesh fuzz entry.
#include <string>
#include <vector>

class Mesh;

struct MeshFileOptions
{
    int compression = 0; // 0 plain; 1-3 compressed; other levels are written plain
    bool bigEndian = false;
    bool typeTrees = true;
};

// Writes the meshes into one serialized file (local ids 1, 2, ...).
bool WriteMeshFile(const std::string& path, const std::vector<Mesh*>& meshes, const MeshFileOptions& options);
// A small skinned, blend-shaped, multi-submesh mesh for tests and seeds (positions, normals, colours,
// two texture coordinate channels, tangents, bone weights, bind poses, two blend-shape channels).
Mesh* CreateSampleMesh(const char* name);
// Seed files for the mesh fuzz entry: the sample and a primitive in every form. Returns the paths.
bool WriteMeshFuzzCorpus(const std::string& folder, std::vector<std::string>& paths);
