// The managed logic of VelmoEngine.AnimationCurve and VelmoEngine.Keyframe.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Heap.h"

namespace VelmoEngine
{
void Keyframe::ctor(float time, float value)
{
    m_Time = time;
    m_Value = value;
    m_InTangent = 0.0f;
    m_OutTangent = 0.0f;
}

float Keyframe::get_time()
{
    return m_Time;
}

void Keyframe::set_time(float value)
{
    m_Time = value;
}

float Keyframe::get_value()
{
    return m_Value;
}

void Keyframe::set_value(float value)
{
    m_Value = value;
}

float Keyframe::get_inTangent()
{
    return m_InTangent;
}

void Keyframe::set_inTangent(float value)
{
    m_InTangent = value;
}

float Keyframe::get_outTangent()
{
    return m_OutTangent;
}

void Keyframe::set_outTangent(float value)
{
    m_OutTangent = value;
}

int32_t Keyframe::get_tangentMode()
{
    return 0;
}

void Keyframe::set_tangentMode(int32_t)
{
}

namespace
{
Keyframe MakeKey(float time, float value, float inTangent, float outTangent)
{
    Keyframe key;
    key.ctor(time, value);
    key.set_inTangent(inTangent);
    key.set_outTangent(outTangent);
    return key;
}

// A new curve made by the constructor that takes keys, with the two keys.
AnimationCurve* NewTwoKeyCurve(const Keyframe& first, const Keyframe& second)
{
    Korlex::Array* keys = Korlex::NewArray(Keyframe::StaticClass(), 2);
    Korlex::At<Keyframe>(keys, 0) = first;
    Korlex::At<Keyframe>(keys, 1) = second;
    auto* curve = Korlex::New<AnimationCurve>();
    curve->ctor(keys);
    return curve;
}
} // namespace

void AnimationCurve::ctor(Korlex::Array* keys)
{
    Init(keys);
}

void AnimationCurve::Finalize()
{
    Korlex::CatchManaged([this] { Cleanup(); });
}

Korlex::Array* AnimationCurve::get_keys()
{
    return GetKeys();
}

void AnimationCurve::set_keys(Korlex::Array* value)
{
    SetKeys(value);
}

int32_t AnimationCurve::AddKey_Internal(Keyframe key)
{
    return INTERNAL_CALL_AddKey_Internal(this, key);
}

int32_t AnimationCurve::MoveKey(int32_t index, Keyframe key)
{
    return INTERNAL_CALL_MoveKey(this, index, key);
}

Keyframe AnimationCurve::get_Item(int32_t index)
{
    return GetKey_Internal(index);
}

Keyframe AnimationCurve::GetKey_Internal(int32_t index)
{
    Keyframe key{};
    INTERNAL_CALL_GetKey_Internal(this, index, key);
    return key;
}

AnimationCurve* AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Equal times divide by zero: both keys get an infinite or not-a-number slope.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return NewTwoKeyCurve(MakeKey(timeStart, valueStart, 0.0f, slope),
                          MakeKey(timeEnd, valueEnd, slope, 0.0f));
}

AnimationCurve* AnimationCurve::Constant(float timeStart, float timeEnd, float value)
{
    return Linear(timeStart, value, timeEnd, value);
}

AnimationCurve* AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    return NewTwoKeyCurve(MakeKey(timeStart, valueStart, 0.0f, 0.0f), MakeKey(timeEnd, valueEnd, 0.0f, 0.0f));
}
} // namespace VelmoEngine
