#include <array>
#include <unordered_map>
#include <vector>
#include "Runtime/Graphics/TriangleStrips.h"

namespace
{
constexpr uint32_t kNoTriangle = UINT32_MAX;

uint64_t EdgeKey(uint32_t from, uint32_t to)
{
    return uint64_t(from) << 32 | to;
}

// The triangles of a list and, for each directed edge, the triangle that holds it: the neighbour across an
// edge (u, v) of a consistently wound mesh is the triangle holding (v, u).
class TriangleAdjacency
{
  public:
    TriangleAdjacency(const uint32_t* indices, size_t count)
    {
        m_Triangles.reserve(count / 3);
        m_Edges.reserve(count);
        for (size_t i = 0; i + 2 < count; i += 3)
        {
            const std::array<uint32_t, 3> t{indices[i], indices[i + 1], indices[i + 2]};
            if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
                continue;
            const uint32_t index = static_cast<uint32_t>(m_Triangles.size());
            m_Triangles.push_back(t);
            for (int e = 0; e < 3; ++e)
                m_Edges.emplace(EdgeKey(t[e], t[(e + 1) % 3]), index);
        }
    }

    size_t GetCount() const { return m_Triangles.size(); }
    const std::array<uint32_t, 3>& Get(uint32_t triangle) const { return m_Triangles[triangle]; }

    // The triangle holding the directed edge (from, to), or kNoTriangle.
    uint32_t Find(uint32_t from, uint32_t to) const
    {
        const auto it = m_Edges.find(EdgeKey(from, to));
        return it == m_Edges.end() ? kNoTriangle : it->second;
    }

    int CountNeighbours(uint32_t triangle) const
    {
        const auto& t = m_Triangles[triangle];
        int neighbours = 0;
        for (int e = 0; e < 3; ++e)
        {
            const uint32_t other = Find(t[(e + 1) % 3], t[e]);
            neighbours += other != kNoTriangle && other != triangle;
        }
        return neighbours;
    }

    // The vertex of a triangle that is neither a nor b.
    uint32_t ThirdVertex(uint32_t triangle, uint32_t a, uint32_t b) const
    {
        for (uint32_t v : m_Triangles[triangle])
            if (v != a && v != b)
                return v;
        return a;
    }

  private:
    std::vector<std::array<uint32_t, 3>> m_Triangles;
    std::unordered_map<uint64_t, uint32_t> m_Edges;
};

// Grows a strip from a start triangle, entered at one of its three rotations, as long as the next window's
// triangle is an unused neighbour with the winding that window gives.
std::vector<uint32_t> GrowStrip(const TriangleAdjacency& adjacency, uint32_t start, int rotation)
{
    const auto& t = adjacency.Get(start);
    std::vector<uint32_t> strip{t[rotation], t[(rotation + 1) % 3], t[(rotation + 2) % 3]};
    std::vector<bool> used(adjacency.GetCount(), false);
    used[start] = true;
    for (;;)
    {
        const size_t n = strip.size();
        const bool odd = ((n - 2) & 1) != 0;
        // Window n-2 draws (s[n-2], s[n-1], x) when even and (s[n-1], s[n-2], x) when odd.
        const uint32_t from = odd ? strip[n - 1] : strip[n - 2];
        const uint32_t to = odd ? strip[n - 2] : strip[n - 1];
        const uint32_t next = adjacency.Find(from, to);
        if (next == kNoTriangle || used[next])
            return strip;
        used[next] = true;
        strip.push_back(adjacency.ThirdVertex(next, from, to));
    }
}
} // namespace

bool StripifyTriangleList(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& strip)
{
    strip.clear();
    if (count < 3)
        return false;
    const TriangleAdjacency adjacency(indices, count);
    if (adjacency.GetCount() == 0)
        return false;
    // A single strip runs from an end triangle (one neighbour at most); without one, start at the first.
    uint32_t start = 0;
    for (uint32_t i = 0; i < adjacency.GetCount(); ++i)
        if (adjacency.CountNeighbours(i) <= 1)
        {
            start = i;
            break;
        }
    for (int rotation = 0; rotation < 3; ++rotation)
    {
        const std::vector<uint32_t> grown = GrowStrip(adjacency, start, rotation);
        if (grown.size() - 2 == adjacency.GetCount())
        {
            strip.assign(grown.begin(), grown.end());
            return true;
        }
    }
    return false;
}
