#pragma once
// Orientation arithmetic shared by the view controllers, the engine view and the sensors.
//
// Interface orientations: 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left, 0 none;
// the mask of orientation o is 1 << o (30 for all four). The engine's screen orientations use the same
// numbers for the same device positions (and 5 for automatic rotation), so the conversions are the
// identity on 1..4 and turn any larger value into 1.
class ShellEngine;

enum InterfaceOrientation : int
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

constexpr unsigned kAllOrientationsMask = 30;

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    double a, b, c, d, tx, ty;
};

// First t1, then t2.
AffineTransform ConcatTransforms(const AffineTransform& t1, const AffineTransform& t2);
AffineTransform InvertTransform(const AffineTransform& t);

// Engine screen orientation -> interface orientation, and interface -> engine view content orientation.
int ToInterfaceOrientation(int engineOrientation);
int ToContentOrientation(int interfaceOrientation);
// 1 << o for o in 1..4, else 0.
unsigned OrientationMaskBit(int orientation);
bool IsLandscapeOrientation(int orientation);

// 2: rotation by pi; 3: by pi/2; 4: by -pi/2; anything else: the identity.
AffineTransform RotationTransformForOrientation(int orientation);
// The inverse of the from-transform, then the to-transform.
AffineTransform RotationBetweenOrientations(int from, int to);
// The orientation reached by turning orientation o by the rotation in t (a multiple of 90 degrees). A
// rotation that is not a multiple of 90 degrees is logged as an error and leaves o unchanged; so does
// an orientation outside 1..4 ("rotation unhandled: %d").
int OrientationAfterTransform(int orientation, const AffineTransform& t);
// The orientation of a view whose window origin lies at (x, y) in the screen's fixed coordinate space:
// both zero (below the single-precision epsilon) 1, only x zero 4, only y zero 3, neither 2.
int OrientationFromWindowOrigin(double x, double y);

// The mask of the engine orientations 1..4 that automatic rotation may use.
unsigned AutorotationOrientationMask(ShellEngine& engine);
