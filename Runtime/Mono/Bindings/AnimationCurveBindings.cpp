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
// Times closer than this count as one: a moved key that lands this close to another keeps its old time,
// and a smoothing slope over such a step is 0.
constexpr float kKeyTimeEpsilon = 1e-5f;

// Both tangents of key `index` from the neighbouring slopes: the one-sided slope at the first and last
// keys; elsewhere (1 + weight) / 2 of the incoming slope plus (1 - weight) / 2 of the outgoing one.
// Nothing with fewer than two keys.
void SmoothKeyTangents(AnimationCurve& curve, int index, float weight)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    auto slope = [&](int from, int to) -> float
    {
        const KeyframeTpl<float>& a = curve.GetKey(from);
        const KeyframeTpl<float>& b = curve.GetKey(to);
        return (b.value - a.value) / (b.time - a.time);
    };
    auto guardedSlope = [&](int from, int to) -> float
    {
        const float step = curve.GetKey(to).time - curve.GetKey(from).time;
        return std::fabs(step) <= kKeyTimeEpsilon ? 0.0f : slope(from, to);
    };
    float result;
    if (index == 0)
        result = slope(0, 1);
    else if (index == count - 1)
        result = slope(index - 1, index);
    else
        result = (1.0f + weight) * 0.5f * guardedSlope(index - 1, index) +
                 (1.0f - weight) * 0.5f * guardedSlope(index, index + 1);
    KeyframeTpl<float>& key = curve.GetKey(index);
    key.inSlope = result;
    key.outSlope = result;
    curve.InvalidateCache();
}

// Replaces key `index` by `key` in time order: a new time within kKeyTimeEpsilon of the keys around its
// place or of the last key is replaced by the old time. The new index; -1 when the key cannot be inserted
// (another key has exactly its time), and then the curve keeps the key it had.
int MoveCurveKey(AnimationCurve& curve, int index, KeyframeTpl<float> key)
{
    auto& keys = curve.GetKeys();
    const KeyframeTpl<float> old = keys[static_cast<size_t>(index)];
    curve.InvalidateCache();
    keys.erase(keys.begin() + index);
    const auto place =
        std::lower_bound(keys.begin(), keys.end(), key.time,
                         [](const KeyframeTpl<float>& k, float time) { return k.time < time; });
    const int at = static_cast<int>(place - keys.begin());
    const int count = static_cast<int>(keys.size());
    auto near = [&](int i) {
        return i >= 0 && i < count &&
               std::fabs(keys[static_cast<size_t>(i)].time - key.time) <= kKeyTimeEpsilon;
    };
    if (near(at - 1) || near(at) || near(at + 1) || near(count - 1))
        key.time = old.time;
    const int added = curve.AddKey(key);
    if (added < 0)
    {
        // Put the removed key back where it was, so a failed move loses nothing.
        keys.insert(keys.begin() + index, old);
        curve.InvalidateCache();
    }
    return added;
}

// The index checks of the key-editing calls: a negative index first, then the curve, then the count.
AnimationCurve& CurveWithKey(VelmoEngine::AnimationCurve* self, int32_t index, const char* operation)
{
    if (index < 0)
        RaiseIndexOutOfRangeException(operation);
    AnimationCurve& curve = Curve(self);
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException(operation);
    return curve;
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
    const AnimationCurve& curve = CurveWithKey(self, index, "GetKey");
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

int32_t AnimationCurve_AddKey(VelmoEngine::AnimationCurve* self, float time, float value)
{
    AnimationCurve& curve = Curve(self);
    KeyframeTpl<float> key;
    key.time = time;
    key.value = value;
    key.inSlope = 0.0f;
    key.outSlope = 0.0f;
    const int index = curve.AddKey(key);
    if (index < 0)
        return index;
    // The new key and its neighbours (where they exist) take smooth tangents.
    SmoothKeyTangents(curve, index - 1, 0.0f);
    SmoothKeyTangents(curve, index, 0.0f);
    SmoothKeyTangents(curve, index + 1, 0.0f);
    return index;
}

int32_t AnimationCurve_INTERNAL_CALL_MoveKey(VelmoEngine::AnimationCurve* self, int32_t index,
                                             VelmoEngine::Keyframe& key)
{
    AnimationCurve& curve = CurveWithKey(self, index, "MoveKey");
    KeyframeTpl<float> native;
    std::memcpy(static_cast<void*>(&native), &key, sizeof(native));
    return MoveCurveKey(curve, index, native);
}

void AnimationCurve_SmoothTangents(VelmoEngine::AnimationCurve* self, int32_t index, float weight)
{
    SmoothKeyTangents(CurveWithKey(self, index, "SmoothTangents"), index, weight);
}

void AnimationCurve_RemoveKey(VelmoEngine::AnimationCurve* self, int32_t index)
{
    AnimationCurve& curve = CurveWithKey(self, index, "RemoveKey");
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
