#include "Runtime/Math/CompressedAnimationCurve.h"
#include <cmath>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Counts of items without data bytes (bit size 0) are bounded so that a stored count cannot make the
// decoder allocate without limit.
constexpr uint32_t kMaxKeys = 1u << 24;
} // namespace

bool CompressedAnimationCurve::CompressRotationCurve(const core::string& path, const AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    for (int i = 0; i < count; ++i)
        if (curve.GetKey(i).time < 0.0f)
            return false;
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<float> values(kMemTempAlloc), slopes(kMemTempAlloc);
    uint32_t previous = 0;
    bool inSlopeNaN = false;
    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        const uint32_t u = static_cast<uint32_t>(key.time * 100.0f);
        times.push_back(u - previous);
        previous = u;
        const float v[4] = {key.value.x, key.value.y, key.value.z, key.value.w};
        values.insert(values.end(), v, v + 4);
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        for (float f : in)
            inSlopeNaN = inSlopeNaN || std::isnan(f);
        slopes.insert(slopes.end(), in, in + 4);
    }
    if (inSlopeNaN)
        for (int i = 0; i < count; ++i)
        {
            const Quaternionf& out = curve.GetKey(i).outSlope;
            const float o[4] = {out.x, out.y, out.z, out.w};
            slopes.insert(slopes.end(), o, o + 4);
        }
    m_Path = path;
    m_Times.Encode(times.data(), times.size());
    m_Values.Encode(values.data(), static_cast<size_t>(count));
    m_Slopes.Encode(slopes.data(), 1, 4, static_cast<int>(slopes.size()), 6, false);
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    return true;
}

bool CompressedAnimationCurve::DecompressRotationCurve(AnimationCurveQuat& curve) const
{
    const uint32_t count = m_Times.GetNumItems();
    const bool fits = count <= kMaxKeys && m_Times.IsValid() && m_Values.IsValid() && m_Slopes.IsValid() &&
                      m_Values.GetNumItems() == count &&
                      (m_Slopes.GetNumItems() == uint64_t(count) * 4 || m_Slopes.GetNumItems() == uint64_t(count) * 8);
    if (!fits)
    {
        ErrorString(FormatString("Compressed rotation curve '%s' does not fit together: %u times, %u values, %u slopes",
                                 m_Path.c_str(), count, m_Values.GetNumItems(), m_Slopes.GetNumItems())
                        .c_str());
        return false;
    }
    dynamic_array<uint32_t> times(count, kMemTempAlloc);
    dynamic_array<float> values(size_t(count) * 4, kMemTempAlloc), slopes(size_t(count) * 8, kMemTempAlloc);
    m_Times.Decode(times.data());
    m_Values.Decode(values.data());
    m_Slopes.Decode(slopes.data(), 1, 4);
    const bool separateOut = m_Slopes.GetNumItems() == uint64_t(count) * 8;
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    keys.resize_initialized(count);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += times[i];
        KeyframeTpl<Quaternionf>& key = keys[i];
        key.time = static_cast<float>(sum * 0.01);
        key.value = Quaternionf(values[i * 4], values[i * 4 + 1], values[i * 4 + 2], values[i * 4 + 3]);
        const float* in = slopes.data() + size_t(i) * 4;
        const float* out = separateOut ? slopes.data() + (size_t(count) + i) * 4 : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    curve.SetPreInfinityInternal(m_PreInfinity);
    curve.InvalidateCache();
    curve.SetPostInfinityInternal(m_PostInfinity);
    curve.InvalidateCache();
    return true;
}
