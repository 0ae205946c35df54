#pragma once
// Spatial hash that welds carving vertices: cells of 10 eps, a power-of-two bucket count, chains through
// a next link per vertex (new vertices at the head). A lookup scans the cells within eps of the point and
// takes the nearest vertex closer than eps (the first found on a tie).
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Nav
{

class VertexWeldHash
{
public:
    VertexWeldHash(int bucketCount, float eps);

    void Clear();
    // Enters vertex index (at position p) into the hash.
    void Add(int index, const Vector3f& p);
    // The nearest vertex of verts closer than eps to p, or -1.
    int Find(const std::vector<Vector3f>& verts, const Vector3f& p) const;
    // Find, else append p to verts and enter it.
    int FindOrAdd(std::vector<Vector3f>& verts, const Vector3f& p);

private:
    uint32_t Bucket(int cx, int cy, int cz) const;
    int Cell(float value) const;

    std::vector<int> m_buckets;
    std::vector<int> m_next;
    float m_eps;
    float m_cellSize;
};

} // namespace Nav
