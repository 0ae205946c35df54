#pragma once
// Barycentric weights of a point with respect to a triangle, measured in the plane of the two axes along
// which the triangle is largest (the dominant axis of its normal is dropped): a point in the triangle's
// plane is w0·p0 + w1·p1 + w2·p2; a point off the plane gets the weights of its projection along that axis.
// A triangle of zero area gives (1, 0, 0).
#include "Runtime/Math/Vector3.h"

Vector3f GetBarycentricCoordinates(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                   const Vector3f& point);
