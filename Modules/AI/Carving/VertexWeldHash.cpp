#include "Modules/AI/Carving/VertexWeldHash.h"

#include <algorithm>
#include <cmath>

namespace Nav
{

VertexWeldHash::VertexWeldHash(int bucketCount, float eps)
    : m_buckets(static_cast<size_t>(bucketCount), -1), m_eps(eps), m_cellSize(10.0f * eps)
{
}

void VertexWeldHash::Clear()
{
    std::fill(m_buckets.begin(), m_buckets.end(), -1);
    m_next.clear();
}

uint32_t VertexWeldHash::Bucket(int cx, int cy, int cz) const
{
    return (static_cast<uint32_t>(cx) * 0x8DA6B343u + static_cast<uint32_t>(cy) * 0xD8163841u +
            static_cast<uint32_t>(cz) * 0xCB1AB31Fu) &
           static_cast<uint32_t>(m_buckets.size() - 1);
}

int VertexWeldHash::Cell(float value) const
{
    return static_cast<int>(std::floor(value / m_cellSize));
}

void VertexWeldHash::Add(int index, const Vector3f& p)
{
    if (m_next.size() <= static_cast<size_t>(index))
        m_next.resize(static_cast<size_t>(index) + 1, -1);
    const uint32_t bucket = Bucket(Cell(p.x), Cell(p.y), Cell(p.z));
    m_next[static_cast<size_t>(index)] = m_buckets[bucket];
    m_buckets[bucket] = index;
}

int VertexWeldHash::Find(const std::vector<Vector3f>& verts, const Vector3f& p) const
{
    int best = -1;
    float bestDist = m_eps * m_eps;
    const int x0 = Cell(p.x - m_eps), x1 = Cell(p.x + m_eps);
    const int y0 = Cell(p.y - m_eps), y1 = Cell(p.y + m_eps);
    const int z0 = Cell(p.z - m_eps), z1 = Cell(p.z + m_eps);
    for (int cz = z0; cz <= z1; ++cz)
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                for (int i = m_buckets[Bucket(cx, cy, cz)]; i != -1; i = m_next[static_cast<size_t>(i)])
                {
                    const float d = SqrMagnitude(verts[static_cast<size_t>(i)] - p);
                    if (d < bestDist)
                    {
                        bestDist = d;
                        best = i;
                    }
                }
    return best;
}

int VertexWeldHash::FindOrAdd(std::vector<Vector3f>& verts, const Vector3f& p)
{
    const int found = Find(verts, p);
    if (found >= 0)
        return found;
    const int index = static_cast<int>(verts.size());
    verts.push_back(p);
    Add(index, p);
    return index;
}

} // namespace Nav
