#pragma once
// The engine's statistics of one frame, handed to the shell with every present. Shared by layout with
// the engine: natural alignment, these fields in this order; times are clock ticks.
#include <cstddef>
#include <cstdint>

struct FrameStats
{
    int64_t fixedUpdateTime;
    int64_t physicsTime;
    int64_t updateTime;
    int64_t coroutineTime;
    int64_t skinningTime;
    int64_t animationTime;
    int64_t renderTime; // total; the report's "render" is this minus culling minus batching
    int64_t cullingTime;
    uint64_t unreported0;
    int32_t fixedUpdateCount;
    int32_t batchCount;
    uint64_t unreported1;
    int32_t drawCallCount;
    int32_t triangleCount;
    int32_t vertexCount;
    int64_t batchingTime;
    int32_t dynamicBatchCount;
    int32_t dynamicBatchedDrawCalls;
    int32_t dynamicBatchedTriangles;
    int32_t dynamicBatchedVertices;
    int32_t staticBatchCount;
    int32_t staticBatchedDrawCalls;
    int32_t staticBatchedTriangles;
    int32_t staticBatchedVertices;
};

static_assert(offsetof(FrameStats, unreported0) == 64);
static_assert(offsetof(FrameStats, fixedUpdateCount) == 72);
static_assert(offsetof(FrameStats, unreported1) == 80);
static_assert(offsetof(FrameStats, drawCallCount) == 88);
static_assert(offsetof(FrameStats, batchingTime) == 104);
static_assert(offsetof(FrameStats, dynamicBatchCount) == 112);
static_assert(offsetof(FrameStats, staticBatchedVertices) == 140);
static_assert(sizeof(FrameStats) == 144);
