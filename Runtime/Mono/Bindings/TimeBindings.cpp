// Native bodies of VelmoEngine.Time: the installed game clock (the player's time manager), whose setters
// apply its limits. Without a clock every value reads 0 and the setters do nothing.
#include "Managed/VelmoEngine/TimeSource.h"
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"

namespace
{
VelmoEngine::TimeValues ReadTime()
{
    VelmoEngine::TimeValues values;
    if (const VelmoEngine::TimeSource* source = VelmoEngine::GetTimeSource())
        source->Read(values);
    return values;
}

void SetTime(VelmoEngine::TimeSetting setting, double value)
{
    if (VelmoEngine::TimeSource* source = VelmoEngine::GetTimeSource())
        source->Set(setting, value);
}
} // namespace

namespace VelmoEngineBindings
{
float Time_get_time()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return static_cast<float>(v.time);
}

float Time_get_fixedTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return static_cast<float>(v.fixedTime);
}

float Time_get_unscaledTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return static_cast<float>(v.unscaledTime);
}

float Time_get_fixedUnscaledTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return static_cast<float>(v.fixedUnscaledTime);
}

float Time_get_timeSinceLevelLoad()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return static_cast<float>(v.timeSinceLevelLoad);
}

float Time_get_deltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.deltaTime;
}

float Time_get_unscaledDeltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.unscaledDeltaTime;
}

float Time_get_fixedUnscaledDeltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.fixedUnscaledDeltaTime;
}

float Time_get_smoothDeltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.smoothDeltaTime;
}

float Time_get_fixedDeltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.fixedDeltaTime;
}

float Time_get_maximumDeltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.maximumDeltaTime;
}

float Time_get_maximumParticleDeltaTime()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.maximumParticleDeltaTime;
}

float Time_get_timeScale()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.timeScale;
}

int32_t Time_get_frameCount()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.frameCount;
}

int32_t Time_get_renderedFrameCount()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.renderedFrameCount;
}

float Time_get_realtimeSinceStartup()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return static_cast<float>(v.realtimeSinceStartup);
}

int32_t Time_get_captureFramerate()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.captureFramerate;
}

bool Time_get_inFixedTimeStep()
{
    const VelmoEngine::TimeValues v = ReadTime();
    return v.inFixedTimeStep;
}

void Time_set_fixedDeltaTime(float value)
{
    SetTime(VelmoEngine::TimeSetting::kFixedDeltaTime, value);
}

void Time_set_maximumDeltaTime(float value)
{
    SetTime(VelmoEngine::TimeSetting::kMaximumDeltaTime, value);
}

void Time_set_maximumParticleDeltaTime(float value)
{
    SetTime(VelmoEngine::TimeSetting::kMaximumParticleDeltaTime, value);
}

void Time_set_timeScale(float value)
{
    SetTime(VelmoEngine::TimeSetting::kTimeScale, value);
}

void Time_set_captureFramerate(int32_t value)
{
    SetTime(VelmoEngine::TimeSetting::kCaptureFramerate, value);
}

} // namespace VelmoEngineBindings
