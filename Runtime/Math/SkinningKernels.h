#pragma once
// Linear blend skinning of packed vertex records with SSE: nine routines by bones per vertex (1, 2, 4)
// and channels (P: position, 12 bytes; PN: position and normal, 24 bytes; PNT: position, normal and
// tangent, 40 bytes). Per vertex the blended matrix is the bone's matrix (1 bone) or the weighted sum of
// the named matrices (weights used as given, translation included); positions take the whole matrix,
// normals and tangents its 3x3 part, tangent w is copied. Source and destination have the same packed
// layout; nothing beyond the last destination record is written. Bone indices are not range-checked:
// the caller guarantees them.
#include <cstdint>

class Matrix4x4f;

// Influence records: one bone index (int32) per vertex, or these.
struct SkinInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct SkinInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(SkinInfluence2) == 16 && sizeof(SkinInfluence4) == 32);

typedef void (*SkinVerticesFunction)(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,
                                     const void* influences, void* destination);

void SkinVertices1_P(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1_PN(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1_PNT(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2_P(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2_PN(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2_PNT(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4_P(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4_PN(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4_PNT(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, void* destination);

// The routine for bones per vertex (1, 2, 4) and channel set (0 P, 1 PN, 2 PNT); null otherwise.
SkinVerticesFunction GetSkinVerticesFunction(int bonesPerVertex, int channelSet);
