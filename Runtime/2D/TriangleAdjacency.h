#pragma once
// Triangle strips from an indexed triangle list. The adjacency gives each triangle its neighbour across each
// edge (edge 0 joins its vertices 0 and 1, edge 1 vertices 0 and 2, edge 2 vertices 1 and 2); the strip
// builder walks neighbours whose winding continues the strip, starting from the triangles with the fewest
// neighbours, and can join its strips into one with degenerate triangles. Every strip keeps the winding of
// the triangles it covers.
#include <cstddef>
#include <cstdint>
#include <vector>

class TriangleAdjacency
{
  public:
    static constexpr uint32_t kBorder = 0xFFFFFFFFu;
    struct Triangle
    {
        uint32_t vertices[3];
        // kBorder, or the neighbour's number (low 30 bits) and the shared edge's number in the neighbour
        // (top 2 bits).
        uint32_t links[3];
    };

    // False when an edge is shared by three or more triangles (the adjacency is then empty).
    bool Build(const uint32_t* indices, size_t triangleCount);
    bool Build(const uint16_t* indices, size_t triangleCount);

    size_t GetTriangleCount() const { return m_Triangles.size(); }
    const Triangle& GetTriangle(size_t i) const { return m_Triangles[i]; }
    static uint32_t LinkTriangle(uint32_t link) { return link & 0x3FFFFFFFu; }
    static uint32_t LinkEdge(uint32_t link) { return link >> 30; }

  private:
    template <class Index> bool BuildFrom(const Index* indices, size_t triangleCount);
    std::vector<Triangle> m_Triangles;
};

struct TriangleStrips
{
    std::vector<uint32_t> lengths;
    // Every strip's vertex indices, back to back.
    std::vector<uint32_t> indices;
};

// The strips covering every triangle of the adjacency, or one strip joining them when oneStrip; false when
// the adjacency has no triangles.
bool ComputeTriangleStrips(const TriangleAdjacency& adjacency, bool oneStrip, TriangleStrips& out);
