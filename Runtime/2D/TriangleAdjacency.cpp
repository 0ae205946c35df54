#include "Runtime/2D/TriangleAdjacency.h"
#include <algorithm>
#include <numeric>
#include <tuple>

namespace
{
struct EdgeRecord
{
    uint32_t low, high, triangle, edge;
};

// The vertex pairs of a triangle's three edges, in edge order.
constexpr int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// The edge of the triangle joining the two vertices, or -1.
int FindEdge(const TriangleAdjacency::Triangle& t, uint32_t a, uint32_t b)
{
    for (int e = 0; e < 3; ++e)
    {
        const uint32_t x = t.vertices[kEdgeVertices[e][0]], y = t.vertices[kEdgeVertices[e][1]];
        if ((x == a && y == b) || (x == b && y == a))
            return e;
    }
    return -1;
}

// Whether the triangle, read cyclically, goes from a straight to b.
bool HasDirectedEdge(const TriangleAdjacency::Triangle& t, uint32_t a, uint32_t b)
{
    for (int i = 0; i < 3; ++i)
        if (t.vertices[i] == a && t.vertices[(i + 1) % 3] == b)
            return true;
    return false;
}

uint32_t ThirdVertex(const TriangleAdjacency::Triangle& t, uint32_t a, uint32_t b)
{
    for (int i = 0; i < 3; ++i)
        if (t.vertices[i] != a && t.vertices[i] != b)
            return t.vertices[i];
    return t.vertices[2];
}

// Walks on from the strip's last two vertices; `parity` is the position parity of the strip's first triangle
// relative to the input winding (1 when the strip as written runs against it).
void WalkForward(const TriangleAdjacency& adjacency, uint32_t current, std::vector<uint32_t>& strip,
                 std::vector<uint32_t>& walked, std::vector<uint8_t>& used, uint32_t parity)
{
    for (;;)
    {
        const TriangleAdjacency::Triangle& t = adjacency.GetTriangle(current);
        const uint32_t x = strip[strip.size() - 2], y = strip[strip.size() - 1];
        const int edge = FindEdge(t, x, y);
        if (edge < 0 || t.links[edge] == TriangleAdjacency::kBorder)
            return;
        const uint32_t next = TriangleAdjacency::LinkTriangle(t.links[edge]);
        if (used[next])
            return;
        const TriangleAdjacency::Triangle& n = adjacency.GetTriangle(next);
        // The next triangle sits at position strip.size() - 2: even positions read (x, y, z), odd ones
        // (y, x, z), both against the strip's own parity.
        const bool even = ((strip.size() - 2 + parity) % 2) == 0;
        if (!(even ? HasDirectedEdge(n, x, y) : HasDirectedEdge(n, y, x)))
            return;
        used[next] = 1;
        walked.push_back(next);
        strip.push_back(ThirdVertex(n, x, y));
        current = next;
    }
}

struct Candidate
{
    std::vector<uint32_t> strip;
    std::vector<uint32_t> triangles;
    bool flipped = false;
};

Candidate BuildFrom(const TriangleAdjacency& adjacency, uint32_t start, const uint32_t first[2],
                    const std::vector<uint8_t>& usedIn)
{
    Candidate c;
    std::vector<uint8_t> used = usedIn;
    const TriangleAdjacency::Triangle& t = adjacency.GetTriangle(start);
    c.strip = {first[0], first[1], ThirdVertex(t, first[0], first[1])};
    used[start] = 1;
    c.triangles.push_back(start);
    WalkForward(adjacency, start, c.strip, c.triangles, used, 0);
    // The other side of the start triangle: the strip reversed, walked on from its new end.
    std::vector<uint32_t> reversed(c.strip.rbegin(), c.strip.rend());
    // Reversing a strip of odd length turns every triangle's reading around.
    const uint32_t parity = (c.strip.size() % 2 == 1) ? 1 : 0;
    const size_t before = reversed.size();
    std::vector<uint32_t> extension;
    WalkForward(adjacency, start, reversed, extension, used, parity);
    if (reversed.size() > before)
    {
        c.strip = std::move(reversed);
        c.flipped = parity != 0;
        c.triangles.insert(c.triangles.end(), extension.begin(), extension.end());
    }
    return c;
}

// Makes the strip's first triangle read with the input winding.
void FixWinding(std::vector<uint32_t>& strip)
{
    if (strip.size() <= 4)
    {
        std::swap(strip[1], strip[2]);
        return;
    }
    // Reversing a strip of odd length turns every reading around; one of even length keeps them, and one more
    // vertex in front shifts them by one position.
    std::reverse(strip.begin(), strip.end());
    if (strip.size() % 2 == 0)
        strip.insert(strip.begin(), strip.front());
}
} // namespace

template <class Index> bool TriangleAdjacency::BuildFrom(const Index* indices, size_t triangleCount)
{
    m_Triangles.assign(triangleCount, Triangle{});
    std::vector<EdgeRecord> edges;
    edges.reserve(triangleCount * 3);
    for (size_t i = 0; i < triangleCount; ++i)
    {
        Triangle& t = m_Triangles[i];
        for (int v = 0; v < 3; ++v)
            t.vertices[v] = static_cast<uint32_t>(indices[i * 3 + v]);
        for (int e = 0; e < 3; ++e)
        {
            t.links[e] = kBorder;
            const uint32_t a = t.vertices[kEdgeVertices[e][0]], b = t.vertices[kEdgeVertices[e][1]];
            edges.push_back(
                EdgeRecord{std::min(a, b), std::max(a, b), static_cast<uint32_t>(i), uint32_t(e)});
        }
    }
    // Equal vertex pairs become neighbours, in triangle order.
    std::sort(edges.begin(), edges.end(),
              [](const EdgeRecord& x, const EdgeRecord& y) {
                  return std::tie(x.low, x.high, x.triangle, x.edge) <
                         std::tie(y.low, y.high, y.triangle, y.edge);
              });
    for (size_t i = 0; i < edges.size();)
    {
        size_t j = i + 1;
        while (j < edges.size() && edges[j].low == edges[i].low && edges[j].high == edges[i].high)
            ++j;
        if (j - i >= 3)
        {
            m_Triangles.clear();
            return false;
        }
        if (j - i == 2)
        {
            const EdgeRecord& a = edges[i];
            const EdgeRecord& b = edges[i + 1];
            m_Triangles[a.triangle].links[a.edge] = b.triangle | (b.edge << 30);
            m_Triangles[b.triangle].links[b.edge] = a.triangle | (a.edge << 30);
        }
        i = j;
    }
    return true;
}

bool TriangleAdjacency::Build(const uint32_t* indices, size_t triangleCount)
{
    return BuildFrom(indices, triangleCount);
}

bool TriangleAdjacency::Build(const uint16_t* indices, size_t triangleCount)
{
    return BuildFrom(indices, triangleCount);
}

bool ComputeTriangleStrips(const TriangleAdjacency& adjacency, bool oneStrip, TriangleStrips& out)
{
    out.lengths.clear();
    out.indices.clear();
    const size_t count = adjacency.GetTriangleCount();
    if (count == 0)
        return false;
    // Triangles with the fewest neighbours start first (ties in input order).
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<int> neighbours(count);
    for (size_t i = 0; i < count; ++i)
        for (uint32_t link : adjacency.GetTriangle(i).links)
            neighbours[i] += link != TriangleAdjacency::kBorder ? 1 : 0;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return neighbours[a] < neighbours[b]; });

    std::vector<uint8_t> used(count, 0);
    std::vector<std::vector<uint32_t>> strips;
    for (uint32_t start : order)
    {
        if (used[start])
            continue;
        const TriangleAdjacency::Triangle& t = adjacency.GetTriangle(start);
        const uint32_t starts[3][2] = {
            {t.vertices[0], t.vertices[1]}, {t.vertices[2], t.vertices[0]}, {t.vertices[1], t.vertices[2]}};
        Candidate best;
        for (const auto& first : starts)
        {
            Candidate c = BuildFrom(adjacency, start, first, used);
            if (c.strip.size() > best.strip.size())
                best = std::move(c);
        }
        for (uint32_t triangle : best.triangles)
            used[triangle] = 1;
        if (best.flipped)
            FixWinding(best.strip);
        strips.push_back(std::move(best.strip));
    }

    if (!oneStrip)
    {
        for (const std::vector<uint32_t>& strip : strips)
        {
            out.lengths.push_back(static_cast<uint32_t>(strip.size()));
            out.indices.insert(out.indices.end(), strip.begin(), strip.end());
        }
        return true;
    }
    std::vector<uint32_t>& joined = out.indices;
    joined = strips[0];
    for (size_t s = 1; s < strips.size(); ++s)
    {
        std::vector<uint32_t> strip = strips[s];
        const bool odd = joined.size() % 2 == 1;
        joined.push_back(joined.back());
        joined.push_back(strip.front());
        // The strip must start on an even position to keep its winding.
        if (odd)
        {
            if (strip.size() > 1 && strip[0] == strip[1])
                strip.erase(strip.begin());
            else
                joined.push_back(strip.front());
        }
        joined.insert(joined.end(), strip.begin(), strip.end());
    }
    out.lengths.push_back(static_cast<uint32_t>(joined.size()));
    return true;
}
