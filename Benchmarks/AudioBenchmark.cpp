// 64 voices mixed by the audio kit (resampled from 44.1 kHz with a different rate each, panned, through one
// group to the master, eight blocks per iteration on the mixer thread) against a plain C++ loop doing the
// same arithmetic (32.32 phase, linear interpolation, two gains, group gain) in the same run.
// Goal: at most 1.5x.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Platform/Kits/Audio/AudioKit.h"

namespace
{
constexpr int kVoices = 64;
constexpr int kFrames = 1 << 16;
constexpr int kBlocksPerIteration = 8;

class DiscardOutput final : public AudioKit::Output
{
  public:
    void Write(const float* interleaved, int) override { benchmark::DoNotOptimize(interleaved[0]); }
};

std::vector<float> VoiceSamples(int voice)
{
    std::vector<float> s(kFrames);
    for (int i = 0; i < kFrames; ++i)
        s[size_t(i)] = float(0.5 * std::sin(0.01 * (voice + 1) * i));
    return s;
}

float RateOf(int voice)
{
    return 44100.0f + 37.0f * float(voice);
}

float PanOf(int voice)
{
    return -1.0f + 2.0f * float(voice) / float(kVoices - 1);
}

void Mix64_Ours(benchmark::State& state)
{
    AudioKit::System system;
    system.setOutput(std::make_unique<DiscardOutput>());
    system.setSoftwareChannels(kVoices);
    system.init(128);
    AudioKit::ChannelGroup* group = nullptr;
    system.createChannelGroup("voices", &group);
    group->setVolume(0.5f);
    for (int v = 0; v < kVoices; ++v)
    {
        std::vector<float> samples = VoiceSamples(v);
        AudioKit::CreateSoundInfo info;
        info.channels = 1;
        info.defaultFrequency = 44100;
        info.lengthFrames = kFrames;
        info.pcmRead = [&samples](float* out, uint32_t n)
        { std::copy(samples.begin(), samples.begin() + n, out); };
        AudioKit::Sound* sound = nullptr;
        system.createSound(nullptr, AudioKit::kModeOpenUser | AudioKit::kModeLoopNormal, &info, &sound);
        AudioKit::Channel* channel = nullptr;
        system.playSound(sound, group, false, &channel);
        channel->setFrequency(RateOf(v));
        channel->setPan(PanOf(v));
        channel->setVolume(0.8f);
    }
    for (auto _ : state)
        system.renderBlocks(kBlocksPerIteration);
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration * AudioKit::kBlockFrames * kVoices);
}

void Mix64_Ref(benchmark::State& state)
{
    struct Voice
    {
        std::vector<float> samples;
        uint64_t phase = 0, step = 0;
        float left = 0, right = 0;
    };
    std::vector<Voice> voices(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        voices[size_t(v)].samples = VoiceSamples(v);
        voices[size_t(v)].step = uint64_t(std::llround(RateOf(v) / 48000.0 * 4294967296.0));
        const double angle = (PanOf(v) + 1.0) * 3.14159265358979323846 / 4.0;
        voices[size_t(v)].left = 0.8f * float(std::cos(angle));
        voices[size_t(v)].right = 0.8f * float(std::sin(angle));
    }
    std::vector<float> block(2 * AudioKit::kBlockFrames), out(2 * AudioKit::kBlockFrames);
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocksPerIteration; ++b)
        {
            std::fill(block.begin(), block.end(), 0.0f);
            for (Voice& v : voices)
            {
                for (int f = 0; f < AudioKit::kBlockFrames; ++f)
                {
                    const uint64_t i = (v.phase >> 32) % kFrames;
                    const uint64_t next = (i + 1) % kFrames;
                    const float t = float(double(v.phase & 0xFFFFFFFFu) / 4294967296.0);
                    const float m = v.samples[i] + (v.samples[next] - v.samples[i]) * t;
                    block[size_t(2 * f)] += m * v.left;
                    block[size_t(2 * f + 1)] += m * v.right;
                    v.phase += v.step;
                }
            }
            for (size_t i = 0; i < block.size(); ++i)
                out[i] = block[i] * 0.5f;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration * AudioKit::kBlockFrames * kVoices);
}
} // namespace

BENCHMARK(Mix64_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Mix64_Ref)->Unit(benchmark::kMicrosecond)->UseRealTime();
VELMO_BENCHMARK_GOAL("Mix64", 1.5);
