#include "Runtime/Graphics/LineUtility.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace
{
struct Range
{
    int first;
    int last;
};

// Points closer than this (squared) to the first one repeat it.
constexpr float kSamePointSqr = 1e-12f;

float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    return SqrMagnitude(a - b);
}
float SqrDistance(const Vector2f& a, const Vector2f& b)
{
    return SqrMagnitude(a - b);
}

// Distance measures of the two dimensions, each compared with the threshold it is made for: the 3D one
// squared against tolerance squared, the 2D one plain against the tolerance.
struct Measure3D
{
    const Vector3f* points;
    Vector3f direction;
    void SetChord(int a, int b) { direction = NormalizeSafe(points[b] - points[a]); }
    float Distance(int a, int j) const { return SqrMagnitude(Cross(direction, points[a] - points[j])); }
};

struct Measure2D
{
    const Vector2f* points;
    Vector2f chord;
    float inverseLength = 0.0f;
    void SetChord(int a, int b)
    {
        chord = points[b] - points[a];
        const float length = Magnitude(chord);
        inverseLength = length > 0.0f ? 1.0f / length : 0.0f;
    }
    float Distance(int a, int j) const
    {
        const Vector2f d = points[a] - points[j];
        return std::abs(chord.x * d.y - chord.y * d.x) * inverseLength;
    }
};

template <class Point, class Measure>
void GeneratePointsToKeep(const Point* points, size_t count, float threshold, Measure measure,
                          dynamic_array<int>& keep)
{
    if (count < 2)
        return;
    const size_t start = keep.size();
    keep.push_back(0);
    keep.push_back(static_cast<int>(count - 1));
    if (count == 2)
        return;
    int end = static_cast<int>(count - 1);
    while (end > 0 && SqrDistance(points[end], points[0]) <= kSamePointSqr)
        --end;

    std::vector<Range> stack;
    stack.push_back({0, end});
    while (!stack.empty())
    {
        const Range range = stack.back();
        stack.pop_back();
        if (range.last - range.first < 2)
            continue;
        measure.SetChord(range.first, range.last);
        float farthest = -1.0f;
        int farthestIndex = -1;
        for (int j = range.first + 1; j < range.last; ++j)
        {
            const float distance = measure.Distance(range.first, j);
            if (distance > farthest)
            {
                farthest = distance;
                farthestIndex = j;
            }
        }
        if (farthest > threshold)
        {
            keep.push_back(farthestIndex);
            stack.push_back({range.first, farthestIndex});
            stack.push_back({farthestIndex, range.last});
        }
    }
    std::sort(keep.begin() + start, keep.end());
}
} // namespace

void GeneratePointsToKeep3D(const Vector3f* points, size_t count, float tolerance, dynamic_array<int>& keep)
{
    GeneratePointsToKeep(points, count, tolerance * tolerance, Measure3D{points, Vector3f::zero}, keep);
}

void GeneratePointsToKeep2D(const Vector2f* points, size_t count, float tolerance, dynamic_array<int>& keep)
{
    GeneratePointsToKeep(points, count, tolerance, Measure2D{points, Vector2f::zero}, keep);
}
