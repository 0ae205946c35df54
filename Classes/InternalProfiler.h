#pragma once
// The shell's internal profiler: for every presented frame it records the frame time (start to start),
// the player time (start to the end of the player loop) and the engine's statistics, and every 32
// frames prints their minimum, maximum and average. Main thread; nothing is allocated per frame.
#include <cstdint>
#include "Classes/FrameStats.h"
#include "Runtime/Utilities/Clock.h"

class InternalProfiler
{
  public:
    static constexpr int kBlockFrames = 32;

    // Reads the clock's timebase (once, at engine start).
    void Init(const ClockTimebase& timebase) { m_Timebase = timebase; }
    // Frame body stamps, in clock ticks.
    void FrameStarted(int64_t now);
    void PlayerLoopDone(int64_t now) { m_PlayerTime = now - m_FrameStart; }
    // A presented frame; null does nothing. The 33rd frame of a block prints the report first.
    void FramePresented(const FrameStats* stats);

    int GetFrameCounter() const { return m_FrameCounter; }

  private:
    struct Range
    {
        int64_t minimum, maximum, sum;
        void Start(int64_t value) { minimum = maximum = sum = value; }
        void Add(int64_t value);
    };
    enum Value
    {
        kFrameTime, kPlayerTime, kFixedUpdate, kPhysics, kUpdate, kCoroutines, kSkinning, kAnimation, kRender,
        kCulling, kFixedUpdateCount, kBatches, kDrawCalls, kTriangles, kVertices, kBatching, kDynBatches,
        kDynDrawCalls, kDynTriangles, kDynVertices, kStaticBatches, kStaticDrawCalls, kStaticTriangles,
        kStaticVertices, kValueCount
    };

    float Milliseconds(int64_t ticks) const;
    float AverageMilliseconds(Value value) const { return Milliseconds(m_Ranges[value].sum / kBlockFrames); }
    int AverageCount(Value value) const { return static_cast<int>(m_Ranges[value].sum / kBlockFrames); }
    void PrintReport() const;

    ClockTimebase m_Timebase{0, 0};
    int64_t m_FrameStart = 0;
    int64_t m_PreviousFrameStart = -1;
    int64_t m_FrameTime = 0;
    int64_t m_PlayerTime = 0;
    FrameStats m_Last{};
    int m_FrameCounter = 0;
    Range m_Ranges[kValueCount]{};
};
