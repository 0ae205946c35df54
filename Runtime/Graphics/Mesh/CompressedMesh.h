#pragma once
// The stored form of a mesh written at compression level 1-3: every vertex channel, the indices and the
// bone weights as packed bit vectors quantised with the level's bit sizes. Lossy for positions,
// normals, tangents, texture coordinates, colours and weights; exact for indices and bone indices.
#include <cstdint>
#include "Runtime/Math/PackedBitVector.h"

class Mesh;

// Bit sizes of a compression level: position, normal and tangent, texture coordinates, colour.
struct MeshCompressionBits
{
    int32_t position;
    int32_t normal;
    int32_t uv;
    int32_t color;
};
// Levels 1-3; false (no row) for any other level: such a mesh is stored plain.
bool GetMeshCompressionBits(int level, MeshCompressionBits& bits);

class CompressedMesh
{
  public:
    // Fills this (fresh) record from the mesh's current index buffer, vertex data and bone weights.
    // Positions, normals and tangents are read as floats only when stored as floats; a mesh with them
    // in another format is compressed from a converted copy.
    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // Replaces the mesh's index buffer, vertex data and (when stored) bone weights. Logs "Corrupt
    // compressed mesh" and leaves the mesh untouched when the counts or data sizes do not hold up.
    bool Decompress(Mesh& mesh) const;
    // The item counts fit together and every vector's data covers its items.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;
    uint32_t m_UVInfo = 0;
};
