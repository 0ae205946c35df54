// The threaded device client against direct calls: one frame of 10,000 device commands (state setters,
// matrices, viewports and draws in a typical mix) sent through the client and its rendering thread to the
// recording back end, against the same calls made on the recording back end directly. Two pairs: the
// calling thread's time (the client only writes commands), and the whole frame until the rendering
// thread has run it (FinishRendering).
#include <benchmark/benchmark.h>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
MainThreadBenchmarkStartup gGfxDeviceBenchmarkStartup;

constexpr int kCommandsPerFrame = 10000;
// The client's own ring size (8 MiB).
constexpr uint32_t kRingSize = GfxDeviceClient::kDefaultRingSize;

struct FrameState
{
    GfxBuffer* vertices;
    const GfxBlendState* blend[2];
    const GfxStencilState* stencil;
    Matrix4x4f matrices[4];
};

FrameState MakeFrameState(GfxDevice& device)
{
    FrameState state;
    GfxBlendDesc opaque, alpha;
    alpha.targets[0].srcColor = kGfxBlendSrcAlpha;
    alpha.targets[0].dstColor = kGfxBlendOneMinusSrcAlpha;
    state.blend[0] = device.CreateBlendState(opaque);
    state.blend[1] = device.CreateBlendState(alpha);
    state.stencil = device.CreateStencilState(GfxStencilDesc());
    GfxBufferDesc desc;
    desc.size = 36 * 12;
    desc.target = kGfxBufferTargetVertex;
    state.vertices = device.CreateBuffer(desc, nullptr, 0);
    for (int i = 0; i < 4; ++i)
    {
        state.matrices[i].SetIdentity();
        state.matrices[i][12] = static_cast<float>(i);
    }
    return state;
}

// 10,000 commands: per object a world matrix, a blend state, a stencil state with its reference, a
// scissor change and a draw from a vertex buffer (5 commands).
void SendFrame(GfxDevice& device, const FrameState& state)
{
    GfxVertexStream stream;
    stream.buffer = state.vertices;
    stream.stride = 12;
    GfxDrawRange range;
    range.vertexCount = 36;
    device.BeginFrame();
    for (int i = 0; i < kCommandsPerFrame / 5; ++i)
    {
        device.SetWorldMatrix(state.matrices[i & 3]);
        device.SetBlendState(state.blend[i & 1]);
        device.SetStencilState(state.stencil, i & 7);
        device.SetScissorRect(GfxRect{i & 63, 0, 64, 64});
        range.firstVertex = static_cast<uint32_t>(i & 1);
        device.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, nullptr, 1);
    }
    device.EndFrame();
    device.PresentFrame();
}

// Frames through the threaded client (ours) or straight into the recording device (reference); with
// finish, each frame waits until the device has run it.
void RunFrames(benchmark::State& benchmarkState, bool threaded, bool finish)
{
    GfxDeviceRecording recording;
    recording.SetLogEnabled(false);
    GfxDeviceClient client(kMemGfxDevice, 0, true, kRingSize);
    client.InitFromRealDevice(&recording);
    GfxDevice& device = threaded ? static_cast<GfxDevice&>(client) : recording;
    const FrameState state = MakeFrameState(device);
    for (auto _ : benchmarkState)
    {
        SendFrame(device, state);
        if (finish)
            device.FinishRendering();
    }
    client.FinishRendering();
    benchmarkState.SetItemsProcessed(benchmarkState.iterations() * kCommandsPerFrame);
}

void GfxFrameMain_Ours(benchmark::State& state)
{
    RunFrames(state, true, false);
}

void GfxFrameMain_Ref(benchmark::State& state)
{
    RunFrames(state, false, false);
}

void GfxFrameEndToEnd_Ours(benchmark::State& state)
{
    RunFrames(state, true, true);
}

void GfxFrameEndToEnd_Ref(benchmark::State& state)
{
    RunFrames(state, false, true);
}

BENCHMARK(GfxFrameMain_Ours);
BENCHMARK(GfxFrameMain_Ref);
BENCHMARK(GfxFrameEndToEnd_Ours)->UseRealTime();
BENCHMARK(GfxFrameEndToEnd_Ref)->UseRealTime();

VELMO_BENCHMARK_GOAL("GfxFrameMain", 1.5);
VELMO_BENCHMARK_GOAL("GfxFrameEndToEnd", 2.0);
} // namespace
