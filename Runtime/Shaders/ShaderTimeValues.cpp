#include "Runtime/Shaders/ShaderTimeValues.h"
#include <algorithm>
#include <cmath>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr float kMinDeltaTime = 0.005f;
constexpr float kMaxDeltaTime = 0.2f;
constexpr double kPi = 3.14159265358979323846;

struct TimeVectorIndices
{
    int time = -1, sinTime = -1, cosTime = -1, piTime = -1, deltaTime = -1;
    TimeVectorIndices()
    {
        FindBuiltinVector("_Time", &time);
        FindBuiltinVector("_SinTime", &sinTime);
        FindBuiltinVector("_CosTime", &cosTime);
        FindBuiltinVector("_PiTime", &piTime);
        FindBuiltinVector("velmo_DeltaTime", &deltaTime);
    }
};

void Store(GfxDeviceStateRecord& state, int index, float x, float y, float z, float w)
{
    if (index < 0 || index >= kBuiltinVectorCount)
        return;
    float* vector = state.vectors[index];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}
} // namespace

void SetShaderTimeValues(GfxDevice& device, float time, const ShaderFrameTimes& frame)
{
    static const TimeVectorIndices indices;
    const double t = time >= 0.0f ? static_cast<double>(time) : frame.timeSinceLevelLoad;
    const float dt = std::clamp(frame.deltaTime, kMinDeltaTime, kMaxDeltaTime);
    const float sdt = std::clamp(frame.smoothDeltaTime, kMinDeltaTime, kMaxDeltaTime);
    GfxDeviceStateRecord& state = device.GetBuiltinState();
    const auto f = [](double value) { return static_cast<float>(value); };
    Store(state, indices.time, f(t / 20.0), f(t), f(2.0 * t), f(3.0 * t));
    Store(state, indices.sinTime, f(std::sin(t / 8.0)), f(std::sin(t / 4.0)), f(std::sin(t / 2.0)),
          f(std::sin(t)));
    Store(state, indices.cosTime, f(std::cos(t / 8.0)), f(std::cos(t / 4.0)), f(std::cos(t / 2.0)),
          f(std::cos(t)));
    Store(state, indices.piTime, f(std::fmod(t, kPi)), f(std::fmod(2.0 * t, kPi)), f(std::fmod(3.0 * t, kPi)),
          f(std::fmod(4.0 * t, kPi)));
    Store(state, indices.deltaTime, dt, 1.0f / dt, sdt, 1.0f / sdt);
    state.dirty = 1;
}
