#include "Runtime/Input/TimeManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PlayerLoop/PlayerLoopMessages.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Clock.h"

namespace TimeManagerInternals
{
// Weight of the newest frame delta in the smoothed delta.
constexpr float kSmoothingWeight = 0.2f;
} // namespace TimeManagerInternals

using namespace TimeManagerInternals;

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_FrameTime(0.0), m_FixedTime(0.0), m_CurrentTime(0.0),
      m_UnscaledTime(0.0), m_FixedUnscaledTime(0.0), m_LevelLoadOffset(0.0), m_LastRealTime(0.0),
      m_DeltaTime(0.0f), m_UnscaledDeltaTime(0.0f), m_SmoothDeltaTime(0.0f), m_FrameInverseDelta(1.0f),
      m_CurrentDeltaTime(0.0f), m_CurrentInverseDelta(1.0f), m_FixedDeltaTime(kDefaultFixedDeltaTime),
      m_InverseFixedDelta(1.0f / kDefaultFixedDeltaTime), m_MaximumDeltaTime(kDefaultMaximumDeltaTime),
      m_MaximumParticleDeltaTime(kDefaultMaximumParticleDeltaTime), m_TimeScale(1.0f), m_FrameCount(0),
      m_RenderedFrameCount(0), m_CaptureFramerate(0), m_InsideFixedStep(false), m_FirstFrame(true),
      m_FirstFixedStepPending(false), m_SmoothDeltaPending(true), m_Paused(false), m_DelayedCallTime(*this),
      m_ScriptTime(*this)
{
}

TimeManager::~TimeManager()
{
    if (&DelayedCallManager::GetTimeSource() == &m_DelayedCallTime)
        DelayedCallManager::SetTimeSource(nullptr);
    if (VelmoEngine::GetTimeSource() == &m_ScriptTime)
        VelmoEngine::SetTimeSource(nullptr);
}

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedDeltaTime = kDefaultFixedDeltaTime;
    m_InverseFixedDelta = 1.0f / kDefaultFixedDeltaTime;
    m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
    m_MaximumParticleDeltaTime = kDefaultMaximumParticleDeltaTime;
    m_TimeScale = 1.0f;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    DelayedCallManager::SetTimeSource(&m_DelayedCallTime);
    VelmoEngine::SetTimeSource(&m_ScriptTime);
}

void TimeManager::CleanupBeforeDelete()
{
    if (&DelayedCallManager::GetTimeSource() == &m_DelayedCallTime)
        DelayedCallManager::SetTimeSource(nullptr);
    if (VelmoEngine::GetTimeSource() == &m_ScriptTime)
        VelmoEngine::SetTimeSource(nullptr);
    Super::CleanupBeforeDelete();
}

double TimeManager::GetRealtime()
{
    return static_cast<double>(TicksToNanoseconds(GetClock().GetTicks())) * 1e-9;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    const double now = GetRealtime();
    float unscaledDelta;
    if (m_FirstFrame)
    {
        unscaledDelta = 0.0f;
        m_FirstFrame = false;
        m_FirstFixedStepPending = true;
    }
    else if (m_Paused)
    {
        unscaledDelta = 0.0f;
    }
    else if (m_CaptureFramerate > 0)
    {
        unscaledDelta = 1.0f / static_cast<float>(m_CaptureFramerate);
    }
    else
    {
        // The clock is monotonic, but an installed test clock may be set back: time never runs backwards.
        unscaledDelta = static_cast<float>(std::max(0.0, now - m_LastRealTime));
    }
    m_LastRealTime = now;

    m_UnscaledDeltaTime = unscaledDelta;
    m_UnscaledTime += unscaledDelta;
    const float delta = std::min(unscaledDelta * m_TimeScale, m_MaximumDeltaTime);
    m_DeltaTime = delta;
    m_FrameTime += delta;
    if (m_SmoothDeltaPending)
    {
        m_SmoothDeltaTime = delta;
        m_SmoothDeltaPending = false;
    }
    else
    {
        m_SmoothDeltaTime = (1.0f - kSmoothingWeight) * m_SmoothDeltaTime + kSmoothingWeight * delta;
    }
    m_FrameInverseDelta = delta > kSmallestInvertedDelta ? 1.0f / delta : 1.0f;
    UseFrameValues();
}

bool TimeManager::NeedsFixedStep() const
{
    return m_FirstFixedStepPending || m_FrameTime >= m_FixedTime + m_FixedDeltaTime;
}

bool TimeManager::StepFixedTime()
{
    if (!NeedsFixedStep())
        return false;
    if (m_FirstFixedStepPending)
    {
        m_FirstFixedStepPending = false;
    }
    else
    {
        m_FixedTime += m_FixedDeltaTime;
        m_FixedUnscaledTime += GetFixedUnscaledDeltaTime();
    }
    m_InsideFixedStep = true;
    m_CurrentTime = m_FixedTime;
    m_CurrentDeltaTime = m_FixedDeltaTime;
    m_CurrentInverseDelta = m_InverseFixedDelta;
    return true;
}

void TimeManager::EndFixedSteps()
{
    UseFrameValues();
}

void TimeManager::UseFrameValues()
{
    m_InsideFixedStep = false;
    m_CurrentTime = m_FrameTime;
    m_CurrentDeltaTime = m_DeltaTime;
    m_CurrentInverseDelta = m_FrameInverseDelta;
}

void TimeManager::ResetTime()
{
    m_FrameTime = 0.0;
    m_FixedTime = 0.0;
    m_UnscaledTime = 0.0;
    m_FixedUnscaledTime = 0.0;
    m_LevelLoadOffset = 0.0;
    m_DeltaTime = 0.0f;
    m_UnscaledDeltaTime = 0.0f;
    m_SmoothDeltaTime = 0.0f;
    m_FrameInverseDelta = 1.0f;
    m_FirstFrame = true;
    m_FirstFixedStepPending = false;
    m_SmoothDeltaPending = true;
    m_LastRealTime = GetRealtime();
    UseFrameValues();
}

void TimeManager::DidLoadLevel()
{
    m_LevelLoadOffset = -m_FrameTime;
}

void TimeManager::SetPause(bool paused)
{
    if (m_Paused && !paused)
        m_LastRealTime = GetRealtime();
    m_Paused = paused;
}

float TimeManager::GetFixedUnscaledDeltaTime() const
{
    return m_TimeScale > 0.0f ? m_FixedDeltaTime / m_TimeScale : m_FixedDeltaTime;
}

void TimeManager::SetFixedDeltaTime(float seconds)
{
    if (std::isnan(seconds))
        return;
    const float fixed = std::clamp(seconds, kMinimumFixedDeltaTime, kMaximumFixedDeltaTime);
    m_FixedDeltaTime = fixed;
    m_InverseFixedDelta = 1.0f / fixed;
    if (m_MaximumDeltaTime < fixed)
        m_MaximumDeltaTime = fixed;
}

float TimeManager::AtLeastFixedDelta(float seconds) const
{
    // Written so that NaN gives the fixed delta.
    return seconds >= m_FixedDeltaTime ? seconds : m_FixedDeltaTime;
}

void TimeManager::SetMaximumDeltaTime(float seconds)
{
    m_MaximumDeltaTime = AtLeastFixedDelta(seconds);
}

void TimeManager::SetMaximumParticleDeltaTime(float seconds)
{
    m_MaximumParticleDeltaTime = AtLeastFixedDelta(seconds);
}

bool TimeManager::IsTimeScaleInRange(float scale)
{
    return scale >= 0.0f && scale <= kMaximumTimeScale;
}

void TimeManager::SetTimeScale(float scale)
{
    if (!IsTimeScaleInRange(scale))
    {
        ErrorString(kTimeScaleOutOfRange);
        return;
    }
    m_TimeScale = scale;
}

void TimeManager::ApplyStoredFields(const StoredFields& stored)
{
    SetFixedDeltaTime(stored.fixedDeltaTime);
    SetMaximumDeltaTime(stored.maximumDeltaTime);
    SetMaximumParticleDeltaTime(stored.maximumParticleDeltaTime);
    if (IsTimeScaleInRange(stored.timeScale))
    {
        m_TimeScale = stored.timeScale;
    }
    else
    {
        ErrorString(kTimeScaleOutOfRange);
        m_TimeScale = 1.0f;
    }
}

// Stored form, after the global manager part: "Fixed Timestep", "Maximum Timestep", "m_TimeScale" and
// "Maximum Particle Timestep", all "float". A field missing from older data keeps its current value.
template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredFields stored = {m_FixedDeltaTime, m_MaximumDeltaTime, m_TimeScale, m_MaximumParticleDeltaTime};
    transfer.Transfer(stored.fixedDeltaTime, "Fixed Timestep");
    transfer.Transfer(stored.maximumDeltaTime, "Maximum Timestep");
    transfer.Transfer(stored.timeScale, "m_TimeScale");
    transfer.Transfer(stored.maximumParticleDeltaTime, "Maximum Particle Timestep");
    if constexpr (TransferFunction::IsReading())
        ApplyStoredFields(stored);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager* GetTimeManagerIfExists()
{
    return static_cast<TimeManager*>(GameManagerTable::GetManagerIfExists(kManagerSlotTimeManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerIfExists();
}

bool TimeManagerExists()
{
    return GameManagerTable::HasManager(kManagerSlotTimeManager);
}

void TimeManager::ScriptTime::Read(VelmoEngine::TimeValues& values) const
{
    const TimeManager& t = m_Owner;
    values.time = t.GetCurrentTime();
    values.fixedTime = t.GetFixedTime();
    values.unscaledTime = t.GetUnscaledTime();
    values.fixedUnscaledTime = t.GetFixedUnscaledTime();
    values.timeSinceLevelLoad = t.GetTimeSinceLevelLoad();
    values.realtimeSinceStartup = GetRealtime();
    values.deltaTime = t.GetCurrentDeltaTime();
    values.unscaledDeltaTime = t.GetUnscaledDeltaTime();
    values.fixedUnscaledDeltaTime = t.GetFixedUnscaledDeltaTime();
    values.smoothDeltaTime = t.GetSmoothDeltaTime();
    values.fixedDeltaTime = t.GetFixedDeltaTime();
    values.maximumDeltaTime = t.GetMaximumDeltaTime();
    values.maximumParticleDeltaTime = t.GetMaximumParticleDeltaTime();
    values.timeScale = t.GetTimeScale();
    values.frameCount = t.GetFrameCount();
    values.renderedFrameCount = t.GetRenderedFrameCount();
    values.captureFramerate = t.GetCaptureFramerate();
    values.inFixedTimeStep = t.IsInsideFixedStep();
}

void TimeManager::ScriptTime::Set(VelmoEngine::TimeSetting setting, double value)
{
    const float seconds = static_cast<float>(value);
    switch (setting)
    {
    case VelmoEngine::TimeSetting::kFixedDeltaTime:
        m_Owner.SetFixedDeltaTime(seconds);
        break;
    case VelmoEngine::TimeSetting::kMaximumDeltaTime:
        m_Owner.SetMaximumDeltaTime(seconds);
        break;
    case VelmoEngine::TimeSetting::kMaximumParticleDeltaTime:
        m_Owner.SetMaximumParticleDeltaTime(seconds);
        break;
    case VelmoEngine::TimeSetting::kTimeScale:
        m_Owner.SetTimeScale(seconds);
        break;
    case VelmoEngine::TimeSetting::kCaptureFramerate:
        m_Owner.SetCaptureFramerate(static_cast<int>(value));
        break;
    }
}
