#include "Modules/Physics2D/Colliders/ClipperPaths2D.h"
#include <cmath>
#include <exception>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Logging/LogAssert.h"

ClipperLib::cInt ToClipperCoordinate2D(float value)
{
    const float scaled = value * static_cast<float>(kClipperScale2D);
    const double limit = static_cast<double>(ClipperLib::hiRange);
    if (scaled >= limit)
        return ClipperLib::hiRange;
    if (scaled <= -limit)
        return -ClipperLib::hiRange;
    return static_cast<ClipperLib::cInt>(scaled);
}

void ToClipperPaths2D(const std::vector<std::vector<Vector2f>>& paths, ClipperLib::Paths& out,
                      const Matrix4x4f& pose, const Vector2f& offset)
{
    for (const std::vector<Vector2f>& path : paths)
    {
        ClipperLib::Path converted;
        converted.reserve(path.size());
        for (const Vector2f& p : path)
        {
            const Vector3f q = pose.MultiplyPoint3(Vector3f(p.x + offset.x, p.y + offset.y, 0.0f));
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                continue;
            converted.push_back(ClipperLib::IntPoint(ToClipperCoordinate2D(q.x), ToClipperCoordinate2D(q.y)));
        }
        out.push_back(std::move(converted));
    }
}

bool UnionClipperPaths2D(const ClipperLib::Paths& in, ClipperLib::Paths& out, ClipperLib::PolyFillType fill,
                         bool clean)
{
    out.clear();
    try
    {
        ClipperLib::Clipper clipper;
        for (const ClipperLib::Path& path : in)
        {
            if (path.size() >= 3)
                clipper.AddPath(path, ClipperLib::ptSubject, true);
        }
        if (!clipper.Execute(ClipperLib::ctUnion, out, fill, fill))
        {
            out.clear();
            return false;
        }
        if (clean)
            ClipperLib::CleanPolygons(out, 1.415);
        return true;
    }
    catch (const std::exception& error)
    {
        ErrorString((core::string("Polygon union failed: ") + error.what()).c_str());
        out.clear();
        return false;
    }
}

void FromClipperPaths2D(const ClipperLib::Paths& in, std::vector<std::vector<Vector2f>>& out, float scale)
{
    for (const ClipperLib::Path& path : in)
    {
        std::vector<Vector2f> converted;
        converted.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            converted.push_back(Vector2f(static_cast<float>(p.X) * scale, static_cast<float>(p.Y) * scale));
        out.push_back(std::move(converted));
    }
}
