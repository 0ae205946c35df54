#pragma once
// The engine-side curve of a managed VelmoEngine.AnimationCurve and the stored form of curves held by
// script fields: an "AnimationCurve" node (version 2) of "m_Curve" (a vector of "Keyframe" nodes, version
// 2: time, value, inSlope, outSlope), "m_PreInfinity", "m_PostInfinity" and "m_RotationOrder" (the stored
// wrap kinds and the rotation order).
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

namespace Korlex
{
class Object;
}

template <> struct SerializeTraits<KeyframeTpl<float>>
{
    static const char* GetTypeString(const KeyframeTpl<float>*) { return "Keyframe"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 16;
    static constexpr bool kIsMemcpyable = true;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction>
    static void Transfer(KeyframeTpl<float>& key, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value");
        transfer.Transfer(key.inSlope, "inSlope");
        transfer.Transfer(key.outSlope, "outSlope");
    }
};

// A curve as a script field stores it: starts with no keys, both wrap kinds 2 (clamp), rotation order 4.
struct ScriptCurveValue
{
    ScriptCurveValue() : curve() {}
    AnimationCurve curve;
};

template <> struct SerializeTraits<ScriptCurveValue>
{
    static const char* GetTypeString(const ScriptCurveValue*) { return "AnimationCurve"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 16;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(ScriptCurveValue& data, TransferFunction& transfer)
    {
        AnimationCurve& curve = data.curve;
        transfer.SetVersion(2);
        transfer.Transfer(curve.GetKeys(), "m_Curve", kHideInEditorMask);
        int32_t pre = curve.GetPreInfinityInternal();
        int32_t post = curve.GetPostInfinityInternal();
        int32_t order = curve.GetRotationOrder();
        transfer.Transfer(pre, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(post, "m_PostInfinity", kHideInEditorMask);
        transfer.Transfer(order, "m_RotationOrder", kHideInEditorMask);
        if constexpr (TransferFunction::IsReading())
        {
            curve.SetPreInfinityInternal(pre);
            curve.SetPostInfinityInternal(post);
            curve.SetRotationOrder(order);
            curve.InvalidateCache();
        }
    }
};

// The curve slot of a managed AnimationCurve (its first field); the object must not be null.
AnimationCurve*& ScriptAnimationCurveSlot(Korlex::Object* managedCurve);
// Copies the managed curve's keys, wrap kinds and rotation order (a null object or curve leaves out as it
// is).
void GetScriptAnimationCurve(Korlex::Object* managedCurve, AnimationCurve& out);
// Copies the curve into the managed curve, made (with its engine curve) when it is null; the object
// written.
Korlex::Object* StoreScriptAnimationCurve(Korlex::Object* managedCurve, const AnimationCurve& curve);
