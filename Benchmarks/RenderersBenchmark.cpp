// The renderers' index and line utilities against independent implementations of the same work, in one
// run: a triangle strip of 1,000,000 indices (with degenerate joins) turned into a triangle list, against
// meshoptimizer's unstripify (goal: ours at most 1.2 times its time); and a random-walk polyline of
// 100,000 2D points reduced by Douglas-Peucker, against Boost.Geometry's simplify (goal: at most 1.5 times).
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Graphics/LineUtility.h"
#include "Runtime/Graphics/TriangleStrips.h"

namespace
{
MainThreadBenchmarkStartup gRenderersBenchmarkStartup;

constexpr size_t kStripIndices = 1000000;
constexpr size_t kPolylinePoints = 100000;
constexpr float kTolerance = 0.5f;

using BoostPoint = boost::geometry::model::d2::point_xy<float>;
using BoostLine = boost::geometry::model::linestring<BoostPoint>;

// Strips of 100 to 300 indices over a grid, joined by repeating the last index of one and the first of
// the next.
const std::vector<uint32_t>& Strip()
{
    static const std::vector<uint32_t> strip = []
    {
        std::mt19937 random(17);
        std::vector<uint32_t> s;
        s.reserve(kStripIndices);
        uint32_t base = 0;
        while (s.size() < kStripIndices)
        {
            const size_t length = 100 + random() % 200;
            if (!s.empty())
            {
                s.push_back(s.back());
                s.push_back(base);
            }
            for (size_t i = 0; i < length && s.size() < kStripIndices; ++i)
                s.push_back(base + uint32_t(i));
            base += uint32_t(length);
        }
        s.resize(kStripIndices);
        return s;
    }();
    return strip;
}

const std::vector<Vector2f>& Polyline()
{
    static const std::vector<Vector2f> points = []
    {
        std::mt19937 random(23);
        std::normal_distribution<float> step(0.0f, 1.0f);
        std::vector<Vector2f> p(kPolylinePoints);
        Vector2f at(0.0f, 0.0f);
        for (Vector2f& point : p)
        {
            at += Vector2f(step(random), step(random));
            point = at;
        }
        return p;
    }();
    return points;
}

void StripToList_Ours(benchmark::State& state)
{
    const std::vector<uint32_t>& strip = Strip();
    std::vector<uint32_t> list(3 * strip.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(StripToTriangles32(strip.data(), strip.size(), list.data()));
        benchmark::ClobberMemory();
    }
}

void StripToList_Ref(benchmark::State& state)
{
    const std::vector<uint32_t>& strip = Strip();
    std::vector<uint32_t> list(meshopt_unstripifyBound(strip.size()));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(meshopt_unstripify(list.data(), strip.data(), strip.size(), ~0u));
        benchmark::ClobberMemory();
    }
}

void Simplify2D_Ours(benchmark::State& state)
{
    const std::vector<Vector2f>& points = Polyline();
    dynamic_array<int> keep;
    for (auto _ : state)
    {
        keep.clear();
        GeneratePointsToKeep2D(points.data(), points.size(), kTolerance, keep);
        benchmark::DoNotOptimize(keep.data());
    }
    state.counters["kept"] = double(keep.size());
}

void Simplify2D_Ref(benchmark::State& state)
{
    BoostLine line;
    for (const Vector2f& p : Polyline())
        line.push_back(BoostPoint(p.x, p.y));
    BoostLine simple;
    for (auto _ : state)
    {
        simple.clear();
        boost::geometry::simplify(line, simple, kTolerance);
        benchmark::DoNotOptimize(simple.data());
    }
    state.counters["kept"] = double(simple.size());
}
} // namespace

BENCHMARK(StripToList_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(StripToList_Ref)->Unit(benchmark::kMicrosecond);
BENCHMARK(Simplify2D_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Simplify2D_Ref)->Unit(benchmark::kMicrosecond);
VELMO_BENCHMARK_GOAL("StripToList", 1.2);
VELMO_BENCHMARK_GOAL("Simplify2D", 1.5);
