#pragma once
// Editing algorithms of the animation curves: interpolated keys, tangent smoothing, linear tangents,
// moving keys, extracting a time range, closing loops, merging float curves into one component of a
// vector curve and keeping quaternion curves on one hemisphere. Every function that changes keys
// resets the curve's caches, except SetLinearTangents, which leaves that to its caller.
// Functions that exist only for some value types are declared for those types alone.
#include "Runtime/Math/AnimationCurve.h"

// A key at time on the segment lhs..rhs: the segment's Hermite value with the slope of the cubic
// there (both slopes equal). Equal values with flat left slopes give a flat key; a time clearly
// outside the segment gives the nearer end's value; stepped components keep lhs's value with slope
// +infinity.
template <class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

// Sets both slopes of the key at index from its neighbours' slopes, blended by weight (0 is the
// average); the first and last keys take the slope towards their only neighbour.
void SmoothTangents(AnimationCurve& curve, int index, float weight);
void SmoothTangents(AnimationCurveQuat& curve, int index, float weight);

// The same with the keys treated as a loop: the key before the first is key count - 2 and the key
// after the last is key 1.
template <class T>
void SmoothTangentsLooped(AnimationCurveTpl<T>& curve, int index, float weight);

// Sets every key's slopes to the straight lines towards its neighbours. The caches are not reset.
void SetLinearTangents(AnimationCurve& curve);

// Adds a key with value at time and smooths it and its neighbours; the new index, or -1 when a key
// already has that time.
int AddKeySmoothTangents(AnimationCurve& curve, float time, float value);

// Replaces the key at index by key, which keeps the old time when the new one lies within 0.00001 of
// a neighbouring key's. The key's new index; -1 with the curve unchanged when index is out of range
// or another key has exactly the new time at either end of the curve.
int MoveKey(AnimationCurve& curve, int index, const Keyframe& key);

// Copies the part of source between start and end into destination, shifted so that start becomes
// time 0, with interpolated keys at the ends. False (destination untouched) for an invalid source or
// a range of 0.001 or less; otherwise whether destination ended up valid.
template <class T>
bool ExtractRange(const AnimationCurveTpl<T>& source, float start, float end, AnimationCurveTpl<T>& destination);

// Adds a key at loopTime repeating the first key and smooths the first and last keys as a loop.
template <class T>
void CloseLoop(AnimationCurveTpl<T>& curve, float loopTime);

// Writes component (0 to 2, or 0 to 3 for quaternions) of a vector curve from a float curve, adding
// keys at the float curve's key times. A vector curve without keys gets one key per float key with
// the other components at defaultValue.
void MergeComponent(AnimationCurveVec3& curve, const AnimationCurve& source, int component, float defaultValue);
void MergeComponent(AnimationCurveQuat& curve, const AnimationCurve& source, int component, float defaultValue);

// Negates keys so that each is on the same hemisphere as its predecessor (the first compared with
// the last), then smooths every key.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
// Negates the last key when it is on the other hemisphere from the one before it, then smooths it as
// part of a loop.
void FixLastKeyContinuity(AnimationCurveQuat& curve);

extern template KeyframeTpl<float> InterpolateKey(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
extern template KeyframeTpl<Vector3f> InterpolateKey(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
extern template KeyframeTpl<Quaternionf> InterpolateKey(const KeyframeTpl<Quaternionf>&,
                                                         const KeyframeTpl<Quaternionf>&, float);
