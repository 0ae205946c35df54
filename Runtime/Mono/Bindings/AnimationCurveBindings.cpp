// Native bodies of VelmoEngine.AnimationCurve: an engine curve owned through the managed object's first
// field, its keys copied to and from managed Keyframe arrays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/Mono/ScriptAnimationCurve.h"
#include "Runtime/Mono/ScriptNativeRecord.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"

static_assert(sizeof(VelmoEngine::Keyframe) == sizeof(KeyframeTpl<float>),
              "managed and engine keys share their layout: time, value, in and out slopes");

AnimationCurve*& ScriptAnimationCurveSlot(Korlex::Object* managedCurve)
{
    return ScriptNativeRecordSlot<AnimationCurve>(managedCurve, VelmoEngine::AnimationCurve::StaticClass());
}

void GetScriptAnimationCurve(Korlex::Object* managedCurve, AnimationCurve& out)
{
    const AnimationCurve* curve = managedCurve != nullptr ? ScriptAnimationCurveSlot(managedCurve) : nullptr;
    if (curve == nullptr)
        return;
    const auto& keys = curve->GetKeys();
    out.Assign(keys.data(), keys.data() + keys.size());
    out.SetPreInfinityInternal(curve->GetPreInfinityInternal());
    out.SetPostInfinityInternal(curve->GetPostInfinityInternal());
    out.SetRotationOrder(curve->GetRotationOrder());
}

Korlex::Object* StoreScriptAnimationCurve(Korlex::Object* managedCurve, const AnimationCurve& curve)
{
    if (managedCurve == nullptr)
    {
        auto* made = static_cast<VelmoEngine::AnimationCurve*>(
            ScriptingObjectNew(VelmoEngine::AnimationCurve::StaticClass()));
        if (made == nullptr)
            return nullptr;
        made->ctor(nullptr);
        managedCurve = made;
    }
    if (AnimationCurve* target = ScriptAnimationCurveSlot(managedCurve))
    {
        const auto& keys = curve.GetKeys();
        target->Assign(keys.data(), keys.data() + keys.size());
        target->SetPreInfinityInternal(curve.GetPreInfinityInternal());
        target->SetPostInfinityInternal(curve.GetPostInfinityInternal());
        target->SetRotationOrder(curve.GetRotationOrder());
    }
    return managedCurve;
}

namespace
{
AnimationCurve& Curve(VelmoEngine::AnimationCurve* self)
{
    return ScriptNativeRecord<AnimationCurve>(self, VelmoEngine::AnimationCurve::StaticClass());
}

// Copies the keys, drops those whose time or value is not finite and sorts the rest by time.
void SetCurveKeys(AnimationCurve& curve, Korlex::Array* keys)
{
    const int count = keys != nullptr ? ScriptingArrayLength(keys) : 0;
    auto& stored = curve.GetKeys();
    stored.resize_uninitialized(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(stored.data(), ScriptingArrayElementAddress(keys, 0, sizeof(KeyframeTpl<float>)),
                    static_cast<size_t>(count) * sizeof(KeyframeTpl<float>));
    auto invalid = [](const KeyframeTpl<float>& key)
    { return !std::isfinite(key.time) || !std::isfinite(key.value); };
    stored.erase(std::remove_if(stored.begin(), stored.end(), invalid), stored.end());
    std::sort(stored.begin(), stored.end(),
              [](const KeyframeTpl<float>& a, const KeyframeTpl<float>& b) { return a.time < b.time; });
    curve.InvalidateCache();
}
} // namespace

namespace VelmoEngineBindings
{
void AnimationCurve_Init(VelmoEngine::AnimationCurve* self, Korlex::Array* keys)
{
    SetCurveKeys(ScriptNativeRecordInit<AnimationCurve>(self, VelmoEngine::AnimationCurve::StaticClass()),
                 keys);
}

void AnimationCurve_Cleanup(VelmoEngine::AnimationCurve* self)
{
    ScriptNativeRecordCleanup<AnimationCurve>(self, VelmoEngine::AnimationCurve::StaticClass());
}

void AnimationCurve_SetKeys(VelmoEngine::AnimationCurve* self, Korlex::Array* keys)
{
    SetCurveKeys(Curve(self), keys);
}

Korlex::Array* AnimationCurve_GetKeys(VelmoEngine::AnimationCurve* self)
{
    const AnimationCurve& curve = Curve(self);
    const int count = curve.GetKeyCount();
    Korlex::Array* keys = ScriptingArrayNew(VelmoEngine::Keyframe::StaticClass(), count);
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(keys, 0, sizeof(KeyframeTpl<float>)), curve.GetKeys().data(),
                    static_cast<size_t>(count) * sizeof(KeyframeTpl<float>));
    return keys;
}

int32_t AnimationCurve_get_length(VelmoEngine::AnimationCurve* self)
{
    return Curve(self).GetKeyCount();
}

void AnimationCurve_INTERNAL_CALL_GetKey_Internal(VelmoEngine::AnimationCurve* self, int32_t index,
                                                  VelmoEngine::Keyframe& value)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("GetKey");
    const AnimationCurve& curve = Curve(self);
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("GetKey");
    std::memcpy(static_cast<void*>(&value), &curve.GetKey(index), sizeof(value));
}

float AnimationCurve_Evaluate(VelmoEngine::AnimationCurve* self, float time)
{
    return Curve(self).Evaluate(time);
}

int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(VelmoEngine::AnimationCurve* self,
                                                     VelmoEngine::Keyframe& key)
{
    AnimationCurve& curve = Curve(self);
    KeyframeTpl<float> native;
    std::memcpy(static_cast<void*>(&native), &key, sizeof(native));
    return curve.AddKey(native);
}

void AnimationCurve_RemoveKey(VelmoEngine::AnimationCurve* self, int32_t index)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("RemoveKey");
    AnimationCurve& curve = Curve(self);
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("RemoveKey");
    auto& keys = curve.GetKeys();
    keys.erase(keys.begin() + index);
    curve.InvalidateCache();
}

int32_t AnimationCurve_get_preWrapMode(VelmoEngine::AnimationCurve* self)
{
    return Curve(self).GetPreInfinity();
}

void AnimationCurve_set_preWrapMode(VelmoEngine::AnimationCurve* self, int32_t value)
{
    Curve(self).SetPreInfinity(value);
}

int32_t AnimationCurve_get_postWrapMode(VelmoEngine::AnimationCurve* self)
{
    return Curve(self).GetPostInfinity();
}

void AnimationCurve_set_postWrapMode(VelmoEngine::AnimationCurve* self, int32_t value)
{
    Curve(self).SetPostInfinity(value);
}
} // namespace VelmoEngineBindings
