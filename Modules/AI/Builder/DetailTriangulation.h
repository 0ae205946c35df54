#pragma once
// Triangulation of a polygon's detail points inside its resampled outline: the hull walk from the ear of
// smallest perimeter, and the Delaunay triangulation once interior samples were added.
#include "Modules/AI/Builder/BuildContext.h"

namespace Nav
{

// Fills tris (four ints per triangle: three point indices and 0) over the hull; false when memory ran out.
bool rcTriangulateDetailHull(const float* verts, int nhull, const int* hull, rcIntBuffer& tris);
// Delaunay triangulation of npts points inside the hull, edges being work space; false when memory ran out.
bool rcDelaunayDetailHull(rcContext* ctx, int npts, const float* pts, int nhull, const int* hull,
                          rcIntBuffer& tris, rcIntBuffer& edges);

} // namespace Nav
