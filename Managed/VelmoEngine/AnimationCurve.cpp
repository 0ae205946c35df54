// The managed logic of VelmoEngine.AnimationCurve and VelmoEngine.Keyframe.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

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
} // namespace VelmoEngine
