#include <cmath>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Math/Vector4.h"

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const Vector4f row0 = m.GetRow(0), row1 = m.GetRow(1), row2 = m.GetRow(2), row3 = m.GetRow(3);
    const Vector4f sums[6] = {
        Vector4f(row3.x + row0.x, row3.y + row0.y, row3.z + row0.z, row3.w + row0.w),
        Vector4f(row3.x - row0.x, row3.y - row0.y, row3.z - row0.z, row3.w - row0.w),
        Vector4f(row3.x + row1.x, row3.y + row1.y, row3.z + row1.z, row3.w + row1.w),
        Vector4f(row3.x - row1.x, row3.y - row1.y, row3.z - row1.z, row3.w - row1.w),
        Vector4f(row3.x + row2.x, row3.y + row2.y, row3.z + row2.z, row3.w + row2.w),
        Vector4f(row3.x - row2.x, row3.y - row2.y, row3.z - row2.z, row3.w - row2.w),
    };
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f normal(sums[i].x, sums[i].y, sums[i].z);
        const float length = Magnitude(normal);
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        planes[i] = Plane(normal * scale, sums[i].w * scale);
    }
}

bool IsBoxInsidePlanes(const Plane planes[6], const Vector3f& center, const Vector3f& extent)
{
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const float reach = std::fabs(n.x) * extent.x + std::fabs(n.y) * extent.y + std::fabs(n.z) * extent.z;
        if (planes[i].GetDistanceToPoint(center) + reach < 0.0f)
            return false;
    }
    return true;
}

bool CullRenderer(const CameraCullingParameters& parameters, int layer, const Vector3f& center,
                  const Vector3f& extent, float* distance, float* viewDepth)
{
    if (layer < 0 || layer > 31 || ((parameters.cullingMask >> layer) & 1u) == 0)
        return false;
    const Vector3f offset = center - parameters.position;
    const float depth = Dot(offset, parameters.forward);
    const float layerDistance = parameters.layerCullDistances[layer];
    if (layerDistance > 0.0f)
    {
        if (parameters.layerCullSpherical)
        {
            if (Magnitude(offset) - Magnitude(extent) > layerDistance)
                return false;
        }
        else
        {
            const Vector3f& f = parameters.forward;
            const float reach =
                std::fabs(f.x) * extent.x + std::fabs(f.y) * extent.y + std::fabs(f.z) * extent.z;
            if (depth - reach > layerDistance)
                return false;
        }
    }
    if (!IsBoxInsidePlanes(parameters.planes, center, extent))
        return false;
    *distance = Magnitude(offset);
    *viewDepth = depth;
    return true;
}
