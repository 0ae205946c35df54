#pragma once
// Game time (global manager slot 7). Once per player-loop frame Update reads the real time from the
// installed clock (Runtime/Utilities/Clock.h) and advances the frame's time by the real delta, scaled
// and clamped; the loop then asks StepFixedTime for the owed fixed steps and runs one fixed step per
// true answer, ending with EndFixedSteps.
//
//     time.Update();
//     while (time.StepFixedTime())
//         RunFixedStepSlots();
//     time.EndFixedSteps();
//
// Rules:
//   - the frame delta is the real delta times the time scale, at most the maximum delta time, which is
//     never below the fixed delta: so no frame owes more than ceil(maximum / fixed) + 1 fixed steps, and
//     a real delta that would be negative counts as 0;
//   - the first frame after creation or ResetTime has delta 0 and runs exactly one fixed step, at fixed
//     time 0, however long the real gap was;
//   - while paused the frame delta is 0, and resuming starts the real delta afresh;
//   - a capture frame rate above 0 replaces the real delta by 1 / rate.
// Stored fields pass through the setters' rules when read, so stored data can neither stop the fixed
// steps nor make them endless.
//
// Main thread, except GetRealtime (reads the clock only).
#include <cstdint>
#include "Managed/VelmoEngine/TimeSource.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"

class TimeManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(TimeManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    // The setters' bounds and the stored defaults.
    static constexpr float kMinimumFixedDeltaTime = 0.0001f;
    static constexpr float kMaximumFixedDeltaTime = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleDeltaTime = 0.03f;
    // A frame delta at or below this has inverse 1.
    static constexpr float kSmallestInvertedDelta = 1e-5f;

    TimeManager(MemLabelId label, ObjectCreationMode mode);
    ~TimeManager() override;

    // The stored fields back to their defaults.
    void Reset() override;
    // Becomes the delayed calls' time source and the scripts' clock.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Stops being the delayed calls' time source and the scripts' clock, then the GameManager step.
    void CleanupBeforeDelete() override;
    bool ExcludedFromReferenceScan() const override { return true; }

    // The frame prologue: frame count + 1 and the frame's time (see above).
    void Update();
    // Begins the next owed fixed step and answers true, or answers false when none is owed.
    bool StepFixedTime();
    // Leaves the fixed steps: the current time, delta and inverse delta are the frame's again.
    void EndFixedSteps();
    // Every game clock and delta to 0; the next frame is a first frame. The frame count is kept.
    void ResetTime();
    // After a single-mode level load: the time since level load starts from 0 here.
    void DidLoadLevel();
    void SetPause(bool paused);
    bool IsPaused() const { return m_Paused; }
    // The render phase completed a rendered frame.
    void DidRenderFrame() { ++m_RenderedFrameCount; }

    // Whether a fixed step is owed now.
    bool NeedsFixedStep() const;

    // Setters. The fixed delta is limited to [kMinimumFixedDeltaTime, kMaximumFixedDeltaTime] (NaN keeps
    // the old value) and raises the maximum delta to itself; the maximum deltas are at least the fixed
    // delta; a time scale outside [0, kMaximumTimeScale] is refused with an error.
    void SetFixedDeltaTime(float seconds);
    void SetMaximumDeltaTime(float seconds);
    void SetMaximumParticleDeltaTime(float seconds);
    void SetTimeScale(float scale);
    // Stored as given; 0 or less means unset.
    void SetCaptureFramerate(int framesPerSecond) { m_CaptureFramerate = framesPerSecond; }

    // Game time of the current frame, of the fixed step being simulated, and the current time (the
    // fixed time inside a fixed step, the frame time otherwise).
    double GetFrameTime() const { return m_FrameTime; }
    double GetFixedTime() const { return m_FixedTime; }
    double GetCurrentTime() const { return m_CurrentTime; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetFixedUnscaledTime() const { return m_FixedUnscaledTime; }
    double GetTimeSinceLevelLoad() const { return m_CurrentTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_DeltaTime; }
    float GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_SmoothDeltaTime; }
    // The fixed delta inside a fixed step, the frame delta otherwise; and its inverse.
    float GetCurrentDeltaTime() const { return m_CurrentDeltaTime; }
    float GetCurrentInverseDeltaTime() const { return m_CurrentInverseDelta; }
    float GetFixedDeltaTime() const { return m_FixedDeltaTime; }
    float GetInverseFixedDeltaTime() const { return m_InverseFixedDelta; }
    // The fixed delta divided by the time scale; the fixed delta itself when the scale is 0.
    float GetFixedUnscaledDeltaTime() const;
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }

    // Seconds of real time: the installed clock minus the zero point (0). Any thread.
    static double GetRealtime();

    // The stored fields, as the transfer reads and writes them.
    struct StoredFields
    {
        float fixedDeltaTime;
        float maximumDeltaTime;
        float timeScale;
        float maximumParticleDeltaTime;
    };
    // Applies stored values through the setters' rules; a time scale outside the range logs the
    // time-scale error and becomes 1.
    void ApplyStoredFields(const StoredFields& stored);

  private:
    // What the delayed calls read of this manager.
    class DelayedCallTime final : public DelayedCallTimeSource
    {
      public:
        explicit DelayedCallTime(const TimeManager& owner) : m_Owner(owner) {}
        double GetFixedStepTime() const override { return m_Owner.m_FixedTime; }
        double GetFrameTime() const override { return m_Owner.m_FrameTime; }
        double GetCurrentTime() const override { return m_Owner.m_CurrentTime; }
        int32_t GetFrameCount() const override { return m_Owner.m_FrameCount; }

      private:
        const TimeManager& m_Owner;
    };

    // What scripts read and set of this manager (VelmoEngine.Time).
    class ScriptTime final : public VelmoEngine::TimeSource
    {
      public:
        explicit ScriptTime(TimeManager& owner) : m_Owner(owner) {}
        void Read(VelmoEngine::TimeValues& values) const override;
        void Set(VelmoEngine::TimeSetting setting, double value) override;

      private:
        TimeManager& m_Owner;
    };

    void UseFrameValues();
    float AtLeastFixedDelta(float seconds) const;
    static bool IsTimeScaleInRange(float scale);

    // Game clocks.
    double m_FrameTime;
    double m_FixedTime;
    double m_CurrentTime;
    double m_UnscaledTime;
    double m_FixedUnscaledTime;
    double m_LevelLoadOffset;
    double m_LastRealTime;
    // Deltas of the frame and of the current step.
    float m_DeltaTime;
    float m_UnscaledDeltaTime;
    float m_SmoothDeltaTime;
    float m_FrameInverseDelta;
    float m_CurrentDeltaTime;
    float m_CurrentInverseDelta;
    // Settings.
    float m_FixedDeltaTime;
    float m_InverseFixedDelta;
    float m_MaximumDeltaTime;
    float m_MaximumParticleDeltaTime;
    float m_TimeScale;
    int32_t m_FrameCount;
    int32_t m_RenderedFrameCount;
    int32_t m_CaptureFramerate;
    // Control state.
    bool m_InsideFixedStep;
    bool m_FirstFrame;
    bool m_FirstFixedStepPending;
    bool m_SmoothDeltaPending;
    bool m_Paused;
    DelayedCallTime m_DelayedCallTime;
    ScriptTime m_ScriptTime;
};

// The manager of slot 7; the table must hold one.
TimeManager& GetTimeManager();
// Whether slot 7 holds a time manager.
bool TimeManagerExists();
// The manager of slot 7, or null.
TimeManager* GetTimeManagerIfExists();
