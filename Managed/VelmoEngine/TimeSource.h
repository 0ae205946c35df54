#pragma once
// Where VelmoEngine.Time reads and sets the game clock: the player's time manager installs itself (it lives
// above the scripting bridge). Without a source the clocks read zero and the setters do nothing.
#include <cstdint>

namespace VelmoEngine
{
// The clocks, deltas, limits and counters of the current moment.
struct TimeValues
{
    double time = 0.0;
    double fixedTime = 0.0;
    double unscaledTime = 0.0;
    double fixedUnscaledTime = 0.0;
    double timeSinceLevelLoad = 0.0;
    double realtimeSinceStartup = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float fixedUnscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float fixedDeltaTime = 0.0f;
    float maximumDeltaTime = 0.0f;
    float maximumParticleDeltaTime = 0.0f;
    float timeScale = 0.0f;
    int32_t frameCount = 0;
    int32_t renderedFrameCount = 0;
    int32_t captureFramerate = 0;
    bool inFixedTimeStep = false;
};

// The settings scripts may change; the source applies its own limits.
enum class TimeSetting
{
    kFixedDeltaTime,
    kMaximumDeltaTime,
    kMaximumParticleDeltaTime,
    kTimeScale,
    kCaptureFramerate,
};

class TimeSource
{
  public:
    virtual void Read(TimeValues& values) const = 0;
    virtual void Set(TimeSetting setting, double value) = 0;

  protected:
    ~TimeSource() = default;
};

// Installs the source (null: none) and returns the one installed before. Main thread.
TimeSource* SetTimeSource(TimeSource* source);
TimeSource* GetTimeSource();
} // namespace VelmoEngine
