#include "Classes/UI/OrientationSupport.h"
#include <cmath>
#include <string>
#include "Classes/EngineEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kFloatEpsilon = 1.1920929e-7f;

AffineTransform Rotation(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return AffineTransform{c, s, -s, c, 0.0, 0.0};
}
} // namespace

AffineTransform ConcatTransforms(const AffineTransform& t1, const AffineTransform& t2)
{
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform InvertTransform(const AffineTransform& t)
{
    const double determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0.0)
        return t;
    const double a = t.d / determinant;
    const double b = -t.b / determinant;
    const double c = -t.c / determinant;
    const double d = t.a / determinant;
    return AffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

int ToInterfaceOrientation(int engineOrientation)
{
    if (engineOrientation == 0)
        return 0;
    return engineOrientation >= 1 && engineOrientation <= 4 ? engineOrientation : kOrientationPortrait;
}

int ToContentOrientation(int interfaceOrientation)
{
    return ToInterfaceOrientation(interfaceOrientation);
}

unsigned OrientationMaskBit(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? 1u << orientation : 0u;
}

bool IsLandscapeOrientation(int orientation)
{
    return orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
}

AffineTransform RotationTransformForOrientation(int orientation)
{
    switch (orientation)
    {
    case kOrientationPortraitUpsideDown: return Rotation(kPi);
    case kOrientationLandscapeRight: return Rotation(kPi / 2.0);
    case kOrientationLandscapeLeft: return Rotation(-kPi / 2.0);
    default: return AffineTransform{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    }
}

AffineTransform RotationBetweenOrientations(int from, int to)
{
    return ConcatTransforms(InvertTransform(RotationTransformForOrientation(from)), RotationTransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const AffineTransform& t)
{
    const float radians = std::atan2(static_cast<float>(t.b), static_cast<float>(t.a));
    // Rounded to the nearest degree, halves away from zero.
    const long degrees = std::lround(static_cast<double>(radians) * 57.29577951308232);
    if (degrees != 0 && degrees != 90 && degrees != -90 && degrees != 180 && degrees != -180)
    {
        ErrorString("OrientationAfterTransform: the rotation is not a multiple of 90 degrees "
                    "(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180)");
        return orientation;
    }
    if (degrees == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        PrintConsole("rotation unhandled: %d\n", static_cast<int>(degrees));
        return orientation;
    }
    // Rows: 180/-180, 90, -90; columns: orientations 1..4.
    static const int kTable[3][4] = {{2, 1, 4, 3}, {3, 4, 2, 1}, {4, 3, 1, 2}};
    const int row = (degrees == 180 || degrees == -180) ? 0 : degrees == 90 ? 1 : 2;
    return kTable[row][orientation - 1];
}

int OrientationFromWindowOrigin(double x, double y)
{
    const bool xZero = std::fabs(x) < kFloatEpsilon;
    const bool yZero = std::fabs(y) < kFloatEpsilon;
    if (xZero && yZero)
        return kOrientationPortrait;
    if (xZero)
        return kOrientationLandscapeLeft;
    if (yZero)
        return kOrientationLandscapeRight;
    return kOrientationPortraitUpsideDown;
}

unsigned AutorotationOrientationMask(ShellEngine& engine)
{
    unsigned mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
    {
        if (engine.IsOrientationEnabled(orientation))
            mask |= 1u << orientation;
    }
    return mask;
}
