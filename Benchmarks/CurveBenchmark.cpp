// Animation-curve evaluation through the segment cache against a plain evaluator (binary search for
// the segment and the Hermite basis on every call), over the same 64-key curve and the same sweep of
// slowly increasing times, as animation and particle code evaluate curves. Both sides are checked to
// agree before timing.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/Math/AnimationCurve.h"

namespace
{
constexpr int kKeys = 64;
constexpr int kSteps = 4096;

struct CurveInputs
{
    AnimationCurve curve;
    std::vector<Keyframe> keys;
    std::vector<float> times;

    CurveInputs()
    {
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> range(-1.0f, 1.0f);
        for (int i = 0; i < kKeys; ++i)
            keys.push_back(Keyframe((float)i + 0.3f * range(engine), range(engine), range(engine), range(engine)));
        curve.Assign(keys.data(), keys.data() + keys.size());
        const float last = keys.back().time;
        for (int i = 0; i < kSteps; ++i)
            times.push_back(keys.front().time + (last - keys.front().time) * (float)i / (float)kSteps);
    }
};

const CurveInputs& GetCurveInputs()
{
    static const CurveInputs inputs;
    return inputs;
}

// The reference: segment by binary search, value by the Hermite basis functions.
float EvaluatePlain(const std::vector<Keyframe>& keys, float t)
{
    const auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const size_t rhs = std::min<size_t>(std::max<size_t>(it - keys.begin(), 1), keys.size() - 1);
    const Keyframe& a = keys[rhs - 1];
    const Keyframe& b = keys[rhs];
    const float dx = b.time - a.time;
    const float s = (t - a.time) / dx;
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * a.outSlope * dx + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * b.inSlope * dx;
}

void CheckCurveSidesAgree()
{
    const CurveInputs& in = GetCurveInputs();
    for (float t : in.times)
    {
        const float ours = in.curve.Evaluate(t);
        const float ref = EvaluatePlain(in.keys, t);
        if (std::fabs(ours - ref) > 1e-4f * (1.0f + std::fabs(ref)))
        {
            std::fprintf(stderr, "curve evaluators disagree at %g: %g vs %g\n", t, ours, ref);
            std::abort();
        }
    }
}

void CurveEvaluate_Ours(benchmark::State& state)
{
    CheckCurveSidesAgree();
    const CurveInputs& in = GetCurveInputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : in.times)
            sum += in.curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void CurveEvaluate_Ref(benchmark::State& state)
{
    CheckCurveSidesAgree();
    const CurveInputs& in = GetCurveInputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : in.times)
            sum += EvaluatePlain(in.keys, t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
}

BENCHMARK(CurveEvaluate_Ours);
BENCHMARK(CurveEvaluate_Ref);
// Slowly increasing times stay inside the cached segment: one comparison and a cubic.
VELMO_BENCHMARK_GOAL("CurveEvaluate", 0.8);
