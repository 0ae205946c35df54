#include "Classes/InternalProfiler.h"
#include "Runtime/Logging/LogAssert.h"

void InternalProfiler::Range::Add(int64_t value)
{
    if (value < minimum)
        minimum = value;
    if (value > maximum)
        maximum = value;
    sum += value;
}

void InternalProfiler::FrameStarted(int64_t now)
{
    m_FrameStart = now;
    if (m_PreviousFrameStart >= 0)
        m_FrameTime = now - m_PreviousFrameStart;
    m_PreviousFrameStart = now;
}

float InternalProfiler::Milliseconds(int64_t ticks) const
{
    if (m_Timebase.denominator == 0)
        return 0.0f;
    const int64_t nanoseconds = ticks * static_cast<int64_t>(m_Timebase.numerator) / static_cast<int64_t>(m_Timebase.denominator);
    return static_cast<float>(nanoseconds) / 1000000.0f;
}

void InternalProfiler::FramePresented(const FrameStats* stats)
{
    if (stats == nullptr)
        return;
    m_Last = *stats;
    if (m_FrameCounter == kBlockFrames)
    {
        m_FrameCounter = 0;
        PrintReport();
    }
    const int64_t values[kValueCount] = {
        m_FrameTime, m_PlayerTime, m_Last.fixedUpdateTime, m_Last.physicsTime, m_Last.updateTime,
        m_Last.coroutineTime, m_Last.skinningTime, m_Last.animationTime, m_Last.renderTime, m_Last.cullingTime,
        m_Last.fixedUpdateCount, m_Last.batchCount, m_Last.drawCallCount, m_Last.triangleCount, m_Last.vertexCount,
        m_Last.batchingTime, m_Last.dynamicBatchCount, m_Last.dynamicBatchedDrawCalls, m_Last.dynamicBatchedTriangles,
        m_Last.dynamicBatchedVertices, m_Last.staticBatchCount, m_Last.staticBatchedDrawCalls,
        m_Last.staticBatchedTriangles, m_Last.staticBatchedVertices};
    for (int i = 0; i < kValueCount; ++i)
    {
        if (m_FrameCounter == 0)
            m_Ranges[i].Start(values[i]);
        else
            m_Ranges[i].Add(values[i]);
    }
    ++m_FrameCounter;
}

void InternalProfiler::PrintReport() const
{
    const Range& frame = m_Ranges[kFrameTime];
    const Range& player = m_Ranges[kPlayerTime];
    auto count = [this](Value value, bool maximum) {
        return static_cast<int>(maximum ? m_Ranges[value].maximum : m_Ranges[value].minimum);
    };
    PrintConsole("iPhone Velmo internal profiler stats\n");
    PrintConsole("frametime>     min: %4.1f   max: %4.1f   avg: %4.1f\n", Milliseconds(frame.minimum),
                 Milliseconds(frame.maximum), AverageMilliseconds(kFrameTime));
    PrintConsole("cpu-player>    min: %4.1f   max: %4.1f   avg: %4.1f\n", Milliseconds(player.minimum),
                 Milliseconds(player.maximum), AverageMilliseconds(kPlayerTime));
    PrintConsole("batches>       min: %3d    max: %3d    avg: %3d\n", count(kBatches, false), count(kBatches, true),
                 AverageCount(kBatches));
    PrintConsole("draw calls>    min: %3d    max: %3d    avg: %3d\n", count(kDrawCalls, false), count(kDrawCalls, true),
                 AverageCount(kDrawCalls));
    PrintConsole("tris>          min: %5d  max: %5d  avg: %5d\n", count(kTriangles, false), count(kTriangles, true),
                 AverageCount(kTriangles));
    PrintConsole("verts>         min: %5d  max: %5d  avg: %5d\n", count(kVertices, false), count(kVertices, true),
                 AverageCount(kVertices));
    PrintConsole("dynamic batching> batched draw calls: %3d batches: %3d tris: %5d verts: %5d\n",
                 AverageCount(kDynDrawCalls), AverageCount(kDynBatches), AverageCount(kDynTriangles),
                 AverageCount(kDynVertices));
    PrintConsole("static batching>  batched draw calls: %3d batches: %3d tris: %5d verts: %5d\n",
                 AverageCount(kStaticDrawCalls), AverageCount(kStaticBatches), AverageCount(kStaticTriangles),
                 AverageCount(kStaticVertices));
    const int64_t renderOnly = (m_Ranges[kRender].sum - m_Ranges[kCulling].sum - m_Ranges[kBatching].sum) / kBlockFrames;
    PrintConsole("player-detail> physx: %4.1f animation: %4.1f culling %4.1f skinning: %4.1f batching: %4.1f render: "
                 "%4.1f fixed-update-count: %d .. %d\n",
                 AverageMilliseconds(kPhysics), AverageMilliseconds(kAnimation), AverageMilliseconds(kCulling),
                 AverageMilliseconds(kSkinning), AverageMilliseconds(kBatching), Milliseconds(renderOnly),
                 count(kFixedUpdateCount, false), count(kFixedUpdateCount, true));
    PrintConsole("scripting-scripts>  update: %4.1f   fixedUpdate: %4.1f coroutines: %4.1f \n",
                 AverageMilliseconds(kUpdate), AverageMilliseconds(kFixedUpdate), AverageMilliseconds(kCoroutines));
    PrintConsole("scripting-memory>   information not available on non-development player configuration\n");
    PrintConsole("----------------------------------------\n");
}
