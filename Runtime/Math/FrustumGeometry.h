#pragma once
// View-frustum geometry: frustum corners and slices, spot-light pyramids, polygon clipping, the
// clip-space bounds of polygons, focusing a frustum slice into a box, and bounding spheres.
// Frustum corner order: the four near corners (x, y) = (-1, -1), (+1, -1), (+1, +1), (-1, +1),
// then the four far corners in the same order.
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Plane.h"

class Matrix4x4f;

// A polygon of bounded size for the clipping routines.
struct ClipPolygon
{
    enum
    {
        kMaxPoints = 64
    };
    Vector3f points[kMaxPoints];
    int count = 0;

    // False (nothing added) when the polygon is full.
    bool Push(const Vector3f& p)
    {
        if (count >= kMaxPoints)
            return false;
        points[count++] = p;
        return true;
    }
};

// The eight corners of the frustum of a clip-to-world matrix: the clip-space corners (z = -1 near,
// +1 far) transformed and divided by w; (0, 0, 0) for a corner whose |w| is at most 1e-7.
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);

// The slice between the fractions a and b of the way from the near to the far corners.
void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8]);

// The apex (the matrix's translation) and the four base corners at distance along the z axis,
// offset by ±distance/divisor along the x and y axes.
void GetSpotPyramidPoints(const Matrix4x4f& m, float distance, float divisor, Vector3f out[5]);

// Clips polygon to the inner side of plane into out, and appends the crossing points to added
// (which is not cleared, so that one call per polygon collects a cap). True when out has any
// point. False with out empty and added unchanged when a result would not fit its polygon.
bool ClipPolygonByPlane(const ClipPolygon& polygon, const Plane& plane, ClipPolygon& out, ClipPolygon& added);

// Grows box by the normalised-device coordinates of the polygons (counts[i] points each, packed in
// points) after clipping them in clip space of m against w >= 0 and z + w >= 0, then clamps the
// box to [-1, 1] (an empty box stays empty). A polygon of more than ClipPolygon::kMaxPoints points
// is skipped and the result is false.
bool ClipSpaceBoundsOfPolygons(const Vector3f* points, const int* counts, int polygonCount, const Matrix4x4f& m,
                               MinMaxAABB& box);

// Most points FocusFrustumInAABB can produce: two per point of up to eleven full polygons.
inline constexpr int kFocusFrustumMaxPoints = 2 * 11 * ClipPolygon::kMaxPoints;

// Clips the frustum (eight corners) to the box and writes, for every point of the clipped faces,
// the point and, when the ray from it along -direction passes through the box, the point where
// that ray leaves the box. Returns the number of points written (at most capacity).
int FocusFrustumInAABB(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, Vector3f* out,
                       int capacity);

// A sphere around the frustum built from corners 0, 3, 5 and 7.
void GetFrustumBoundingSphere(const Vector3f corners[8], Vector3f* outCenter, float* outRadius);
