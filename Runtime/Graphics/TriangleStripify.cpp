#include <vector>
#include "Runtime/2D/TriangleAdjacency.h"
#include "Runtime/Graphics/TriangleStrips.h"

bool StripifyTriangleList(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& strip)
{
    strip.clear();
    // Triangles with two equal indices draw nothing and take no part in the adjacency.
    std::vector<uint32_t> triangles;
    triangles.reserve(count - count % 3);
    for (size_t i = 0; i + 2 < count; i += 3)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a != b && b != c && a != c)
            triangles.insert(triangles.end(), {a, b, c});
    }
    TriangleAdjacency adjacency;
    TriangleStrips strips;
    if (triangles.empty() || !adjacency.Build(triangles.data(), triangles.size() / 3) ||
        !ComputeTriangleStrips(adjacency, false, strips) || strips.lengths.size() != 1)
        return false;
    strip.assign(strips.indices.begin(), strips.indices.end());
    return true;
}
