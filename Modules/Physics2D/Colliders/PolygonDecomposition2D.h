#pragma once
// Outline paths into Box2D polygons: the paths are mapped into the body's space, cleaned, tessellated
// with the odd winding rule (GLU's tessellator: overlapping areas become holes) into triangles, and the
// triangles merged into convex pieces of at most 8 vertices; every piece that passes the polygon check
// becomes a b2PolygonShape.
#include <vector>
#include <box2d/b2_math.h>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

class ColliderShapes2D;

enum PolygonShapeError2D : int
{
    kPolygonShapesOK2D = 0,
    kPolygonNoShapes2D = 1,
    kPolygonPiecesRejected2D = 2,
};

// The points of a path mapped by matrix·(p + offset), with near-zero coordinates snapped to 0 and points
// within minDistanceSquared of the previous one dropped. Empty when any point is not finite or farther
// than 1e6 from the origin (the whole path is rejected).
std::vector<b2Vec2> TransformPath2D(const std::vector<Vector2f>& path, const Matrix4x4f& matrix,
                                    const Vector2f& offset, float minDistanceSquared);

// The convex pieces (each counter-clockwise, 3 to 8 vertices) of the paths under the odd winding rule.
std::vector<std::vector<b2Vec2>> DecomposePaths2D(const std::vector<std::vector<b2Vec2>>& paths);

// Decomposes the paths into polygon shapes with the given skin; false when none was made. errorState
// becomes 2 when a piece was rejected.
bool CreatePolygonShapes2D(ColliderShapes2D& shapes, const std::vector<std::vector<Vector2f>>& paths,
                           const Matrix4x4f& matrix, const Vector2f& offset, float radius, int& errorState,
                           float minDistance);
