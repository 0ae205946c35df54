#pragma once
// Index routines shared by the mesh, its upload and its readers: triangles from strips and
// quadrilaterals, a submesh's raw indices, and primitive counts.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

// Whether the submesh's whole index run lies inside the index buffer.
bool SubMeshIndicesPresent(const SharedMeshData& data, const SubMesh& submesh);
// Every window (a, b, c) of the strip without a repeated index, odd windows with the first two swapped;
// add is added to each index.
void AppendStripTriangles(const SharedMeshData& data, const SubMesh& submesh, uint32_t add, dynamic_array<uint32_t>& out);
// (a, b, c) and (a, c, d) for every complete group of four; a trailing partial group is ignored.
void AppendQuadTriangles(const SharedMeshData& data, const SubMesh& submesh, uint32_t add, dynamic_array<uint32_t>& out);
void AppendSubMeshIndices(const SharedMeshData& data, const SubMesh& submesh, uint32_t add, dynamic_array<uint32_t>& out);
uint32_t CountPrimitives(uint32_t indexCount, int32_t topology);
