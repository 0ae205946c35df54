#pragma once
// The stored form of the float curves that audio components keep: "AnimationCurve" {"m_Curve" (array of
// "Keyframe" {time, value, inSlope, outSlope}), "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}.
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Keyframe.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"

template <> struct SerializeTraits<Keyframe> : SerializeTraitsForValueType<Keyframe>
{
    static const char* GetTypeString(const Keyframe*) { return "Keyframe"; }
    template <class TransferFunction> static void Transfer(Keyframe& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};

template <> struct SerializeTraits<AnimationCurve>
{
    static const char* GetTypeString(const AnimationCurve*) { return "AnimationCurve"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinByteSize = 16;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(AnimationCurve& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.GetKeys(), "m_Curve");
        int pre = data.GetPreInfinityInternal(), post = data.GetPostInfinityInternal();
        int order = data.GetRotationOrder();
        transfer.Transfer(pre, "m_PreInfinity");
        transfer.Transfer(post, "m_PostInfinity");
        transfer.Transfer(order, "m_RotationOrder");
        if constexpr (TransferFunction::IsReading())
        {
            data.SetPreInfinityInternal(pre);
            data.SetPostInfinityInternal(post);
            data.SetRotationOrder(order);
            // Keys out of order or not finite would make the evaluation read garbage.
            data.RemoveInvalidKeys();
            data.InvalidateCache();
        }
    }
};
