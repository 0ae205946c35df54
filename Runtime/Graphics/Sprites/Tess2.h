#pragma once
// The C entry points of the polygon tessellation library the outline code links (Debian ships its shared
// library without a development header).
extern "C"
{
    typedef struct TESStesselator TESStesselator;
    typedef float TESSreal;
    typedef int TESSindex;

    TESStesselator* tessNewTess(void* allocator);
    void tessDeleteTess(TESStesselator* tess);
    void tessAddContour(TESStesselator* tess, int coordinatesPerVertex, const void* pointer, int stride,
                        int count);
    int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polygonSize, int vertexSize,
                      const TESSreal* normal);
    int tessGetVertexCount(TESStesselator* tess);
    const TESSreal* tessGetVertices(TESStesselator* tess);
    int tessGetElementCount(TESStesselator* tess);
    const TESSindex* tessGetElements(TESStesselator* tess);
}

// Winding rules and element kinds, in the library's order.
constexpr int kTessWindingNonZero = 1;
constexpr int kTessPolygons = 0;
