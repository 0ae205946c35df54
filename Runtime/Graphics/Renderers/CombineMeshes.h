#pragma once
// Mesh combining: several meshes (or sub-meshes) merged into one destination. Vertices are transformed into
// a common space and concatenated, indices offset into the concatenated range (a mirrored transform reverses
// the winding so that triangles keep facing out), lightmap coordinates scaled and offset per input, and
// skinning data concatenated with re-based bone indices. Static batching uses the two steps separately:
// first the vertices of whole meshes into a new mesh, then the index lists of chosen sub-meshes into it.
//
// A destination of more than 65,535 vertices gets 32-bit indices (16-bit ones would wrap); a device without
// 32-bit index buffers refuses such a combination with an error and the destination stays unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    // Its vertex channels, where present, replace the mesh's (same vertex count required).
    Mesh* additionalVertexStreams = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector4f lightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);         // texture coordinates 1
    Vector4f realtimeLightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f); // texture coordinates 2
    // First vertex of this input in the destination (the static-batching index step).
    int32_t vertexOffset = 0;
};

// Scripts' combining: inputs that cannot be combined are skipped with a warning; an unreadable destination
// or one that is also an input stops the operation with an error.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices);

// The two steps, over inputs already checked. wholeMesh takes every vertex of each mesh (static batching),
// otherwise the vertex range of the input's sub-mesh. False (destination unchanged) when the vertices need
// 32-bit indices the device does not have.
bool CombineVertices(const std::vector<CombineInstance>& instances, const char* name, Mesh& destination,
                     bool useMatrices, bool wholeMesh);
void CombineIndices(const std::vector<CombineInstance>& instances, Mesh& destination, bool mergeSubMeshes,
                    bool useGivenVertexOffsets);

// Static batching: a new mesh holding the vertices of whole meshes (null when refused), then the index lists
// of the inputs' sub-meshes as one sub-mesh each; the result is no longer readable.
Mesh* StaticBatchCombineVertices(const std::vector<CombineInstance>& instances, const char* name);
void StaticBatchCombineIndices(const std::vector<CombineInstance>& instances, Mesh& destination);

// Whether an input can be combined: a mesh with vertices, a sub-mesh index in range, and additional streams
// of the same vertex count when there are any.
bool IsValidCombineInstance(const CombineInstance& instance);
