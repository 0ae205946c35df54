#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include <GL/glu.h>
#include <array>
#include <box2d/b2_polygon_shape.h>
#include <cmath>
#include <deque>
#include <memory>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"

namespace
{
// What the tessellator's callbacks fill: the triangles (each three points) of the odd-winding area.
struct Tessellation
{
    std::vector<b2Vec2> triangleVertices;
    std::vector<b2Vec2> current;
    // Points the tessellator makes where edges cross; stable addresses for its whole run.
    std::deque<std::array<GLdouble, 3>> made;
    bool failed = false;
};

void GLAPIENTRY OnBegin(GLenum, void* data)
{
    static_cast<Tessellation*>(data)->current.clear();
}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    const GLdouble* point = static_cast<const GLdouble*>(vertex);
    Tessellation& tessellation = *static_cast<Tessellation*>(data);
    tessellation.current.push_back(b2Vec2(static_cast<float>(point[0]), static_cast<float>(point[1])));
    if (tessellation.current.size() == 3)
    {
        tessellation.triangleVertices.insert(tessellation.triangleVertices.end(),
                                             tessellation.current.begin(), tessellation.current.end());
        tessellation.current.clear();
    }
}

void GLAPIENTRY OnEnd(void*)
{
}

// With an edge-flag callback the tessellator hands out separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    Tessellation& tessellation = *static_cast<Tessellation*>(data);
    tessellation.made.push_back({coords[0], coords[1], coords[2]});
    *out = tessellation.made.back().data();
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<Tessellation*>(data)->failed = true;
}

float Cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b)
{
    return b2Cross(a - o, b - o);
}

bool SamePoint(const b2Vec2& a, const b2Vec2& b)
{
    return b2DistanceSquared(a, b) <= 1e-12f;
}

bool IsConvex(const std::vector<b2Vec2>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (Cross(polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]) < -1e-7f)
            return false;
    }
    return true;
}

// Joins a and b across a shared edge (a[i]→a[i+1] is b[j+1]→b[j]) when the result is convex and small
// enough.
bool TryMerge(const std::vector<b2Vec2>& a, const std::vector<b2Vec2>& b, std::vector<b2Vec2>& merged)
{
    const size_t na = a.size(), nb = b.size();
    if (na + nb - 2 > static_cast<size_t>(b2_maxPolygonVertices))
        return false;
    for (size_t i = 0; i < na; ++i)
    {
        for (size_t j = 0; j < nb; ++j)
        {
            if (!SamePoint(a[i], b[(j + 1) % nb]) || !SamePoint(a[(i + 1) % na], b[j]))
                continue;
            merged.clear();
            // a from i+1 round to i, then b's vertices between the shared edge's ends.
            for (size_t k = 0; k < na; ++k)
                merged.push_back(a[(i + 1 + k) % na]);
            for (size_t k = 2; k < nb; ++k)
                merged.push_back(b[(j + k) % nb]);
            if (IsConvex(merged))
                return true;
        }
    }
    return false;
}
} // namespace

std::vector<b2Vec2> TransformPath2D(const std::vector<Vector2f>& path, const Matrix4x4f& matrix,
                                    const Vector2f& offset, float minDistanceSquared)
{
    std::vector<b2Vec2> points;
    points.reserve(path.size());
    for (const Vector2f& p : path)
    {
        const Vector3f q = matrix.MultiplyPoint3(Vector3f(p.x + offset.x, p.y + offset.y, 0.0f));
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
            q.x * q.x + q.y * q.y + q.z * q.z > 1e12f)
            return {};
        b2Vec2 point(std::fabs(q.x) < 1.1920929e-6f ? 0.0f : q.x,
                     std::fabs(q.y) < 1.1920929e-6f ? 0.0f : q.y);
        if (points.empty() || b2DistanceSquared(point, points.back()) > minDistanceSquared)
            points.push_back(point);
    }
    return points;
}

std::vector<std::vector<b2Vec2>> DecomposePaths2D(const std::vector<std::vector<b2Vec2>>& paths)
{
    std::vector<std::vector<b2Vec2>> pieces;
    std::unique_ptr<GLUtesselator, void (*)(GLUtesselator*)> tessellator(gluNewTess(), &gluDeleteTess);
    if (!tessellator)
        return pieces;
    Tessellation tessellation;
    GLUtesselator* tess = tessellator.get();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    std::vector<std::vector<std::array<GLdouble, 3>>> coordinates;
    for (const std::vector<b2Vec2>& path : paths)
    {
        if (path.size() < 3)
            continue;
        coordinates.emplace_back();
        for (const b2Vec2& p : path)
            coordinates.back().push_back({p.x, p.y, 0.0});
    }
    if (coordinates.empty())
        return pieces;
    gluTessBeginPolygon(tess, &tessellation);
    for (std::vector<std::array<GLdouble, 3>>& contour : coordinates)
    {
        gluTessBeginContour(tess);
        for (std::array<GLdouble, 3>& point : contour)
            gluTessVertex(tess, point.data(), point.data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    if (tessellation.failed)
        return pieces;
    for (size_t i = 0; i + 2 < tessellation.triangleVertices.size(); i += 3)
    {
        std::vector<b2Vec2> triangle(tessellation.triangleVertices.begin() + i,
                                     tessellation.triangleVertices.begin() + i + 3);
        if (Cross(triangle[0], triangle[1], triangle[2]) < 0.0f)
            std::swap(triangle[1], triangle[2]);
        pieces.push_back(std::move(triangle));
    }
    // Greedy merging across shared edges while the pieces stay convex and within 8 vertices.
    std::vector<b2Vec2> merged;
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t a = 0; a < pieces.size() && !changed; ++a)
        {
            for (size_t b = a + 1; b < pieces.size() && !changed; ++b)
            {
                if (!TryMerge(pieces[a], pieces[b], merged))
                    continue;
                pieces[a] = merged;
                pieces.erase(pieces.begin() + b);
                changed = true;
            }
        }
    }
    return pieces;
}

bool CreatePolygonShapes2D(ColliderShapes2D& shapes, const std::vector<std::vector<Vector2f>>& paths,
                           const Matrix4x4f& matrix, const Vector2f& offset, float radius, int& errorState,
                           float minDistance)
{
    const float d2 = minDistance * minDistance;
    std::vector<std::vector<b2Vec2>> contours;
    for (const std::vector<Vector2f>& path : paths)
    {
        if (path.size() < 3)
            continue;
        std::vector<b2Vec2> points = TransformPath2D(path, matrix, offset, d2);
        if (points.size() >= 3)
            contours.push_back(std::move(points));
    }
    if (contours.empty())
        return false;
    const size_t before = shapes.size();
    for (const std::vector<b2Vec2>& piece : DecomposePaths2D(contours))
    {
        std::vector<b2Vec2> kept;
        for (const b2Vec2& p : piece)
        {
            if (kept.empty() || b2DistanceSquared(p, kept.back()) > d2)
                kept.push_back(p);
        }
        if (kept.size() < 3 || !IsValidConvexPolygon(kept.data(), static_cast<int>(kept.size()), d2))
        {
            errorState = kPolygonPiecesRejected2D;
            continue;
        }
        b2PolygonShape* polygon = new b2PolygonShape;
        polygon->Set(kept.data(), static_cast<int32>(kept.size()));
        polygon->m_radius = radius;
        shapes.Add(polygon);
    }
    return shapes.size() > before;
}
