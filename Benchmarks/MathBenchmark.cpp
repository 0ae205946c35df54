// Engine math against GLM: 4x4 products, general and affine inverses, translation-rotation-scale
// composition and quaternion-to-matrix conversion over the same inputs. Each benchmark first
// checks that both sides agree within a tolerance (the product's fused accumulation rounds
// differently from GLM's), then times a batch of operations.
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <cmath>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr int kBatch = 256;

struct Inputs
{
    std::vector<Matrix4x4f> matrices, affine, viewProjections;
    std::vector<glm::mat4> glmMatrices, glmAffine, glmViewProjections;
    std::vector<Vector3f> positions, scales;
    std::vector<Quaternionf> rotations;
    std::vector<glm::vec3> glmPositions, glmScales;
    std::vector<glm::quat> glmRotations;

    Inputs()
    {
        std::mt19937 engine(2024);
        std::uniform_real_distribution<float> range(-2.0f, 2.0f);
        std::normal_distribution<float> normal;
        for (int i = 0; i < kBatch; ++i)
        {
            Matrix4x4f m;
            for (float& v : m.m_Data)
                v = range(engine);
            m.Get(0, 0) += 5.0f; // diagonally dominant, so invertible
            m.Get(1, 1) += 5.0f;
            m.Get(2, 2) += 5.0f;
            m.Get(3, 3) += 5.0f;
            matrices.push_back(m);
            glmMatrices.push_back(glm::make_mat4(m.m_Data));

            const Vector3f p(range(engine) * 10, range(engine) * 10, range(engine) * 10);
            const Vector3f s(2.5f + range(engine), 2.5f + range(engine), 2.5f + range(engine));
            const Quaternionf q = Normalize(Quaternionf(normal(engine), normal(engine), normal(engine), normal(engine)));
            positions.push_back(p);
            scales.push_back(s);
            rotations.push_back(q);
            glmPositions.push_back(glm::vec3(p.x, p.y, p.z));
            glmScales.push_back(glm::vec3(s.x, s.y, s.z));
            glmRotations.push_back(glm::quat(q.w, q.x, q.y, q.z));

            Matrix4x4f a;
            a.SetTRS(p, q, s);
            affine.push_back(a);
            glmAffine.push_back(glm::make_mat4(a.m_Data));

            // A camera's view-projection: what the general inverse is used for.
            Matrix4x4f projection, view;
            projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
            view.SetTRInverse(p, q);
            viewProjections.push_back(projection * view);
            glmViewProjections.push_back(glm::make_mat4(viewProjections.back().m_Data));
        }
    }
};

const Inputs& GetInputs()
{
    static const Inputs inputs;
    return inputs;
}

bool AgreeWithin(const Matrix4x4f& ours, const glm::mat4& reference, float tolerance)
{
    const float* r = glm::value_ptr(reference);
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(ours.m_Data[i] - r[i]) <= tolerance * (1.0f + std::fabs(r[i]))))
            return false;
    }
    return true;
}

glm::mat4 ReferenceTRS(const glm::vec3& p, const glm::quat& q, const glm::vec3& s)
{
    glm::mat4 m = glm::mat4_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p, 1.0f);
    return m;
}

// Runs ours and the reference over the whole batch once and compares.
template <typename Ours, typename Reference>
bool SanityCheck(benchmark::State& state, Ours ours, Reference reference, float tolerance)
{
    for (int i = 0; i < kBatch; ++i)
    {
        if (!AgreeWithin(ours(i), reference(i), tolerance))
        {
            state.SkipWithError("results differ from the reference");
            return false;
        }
    }
    return true;
}

Matrix4x4f OursProduct(int i)
{
    const Inputs& in = GetInputs();
    return in.matrices[i] * in.matrices[(i + 1) % kBatch];
}
glm::mat4 ReferenceProduct(int i)
{
    const Inputs& in = GetInputs();
    return in.glmMatrices[i] * in.glmMatrices[(i + 1) % kBatch];
}
Matrix4x4f OursInverse(int i)
{
    Matrix4x4f out;
    InvertMatrix4x4_Full(GetInputs().viewProjections[i], out);
    return out;
}
glm::mat4 ReferenceInverse(int i)
{
    return glm::inverse(GetInputs().glmViewProjections[i]);
}
Matrix4x4f OursAffineInverse(int i)
{
    Matrix4x4f out;
    Matrix4x4f::Invert_General3D(GetInputs().affine[i], out);
    return out;
}
glm::mat4 ReferenceAffineInverse(int i)
{
    return glm::affineInverse(GetInputs().glmAffine[i]);
}
Matrix4x4f OursTRS(int i)
{
    const Inputs& in = GetInputs();
    Matrix4x4f m;
    m.SetTRS(in.positions[i], in.rotations[i], in.scales[i]);
    return m;
}
glm::mat4 ReferenceTRSAt(int i)
{
    const Inputs& in = GetInputs();
    return ReferenceTRS(in.glmPositions[i], in.glmRotations[i], in.glmScales[i]);
}
Matrix4x4f OursRotation(int i)
{
    Matrix4x4f m;
    QuaternionToMatrix4x4(GetInputs().rotations[i], m);
    return m;
}
glm::mat4 ReferenceRotation(int i)
{
    return glm::mat4_cast(GetInputs().glmRotations[i]);
}

// Times op(i, out[i]) over the whole batch per iteration.
template <typename Matrix, typename Op>
void TimeBatch(benchmark::State& state, Op op)
{
    std::vector<Matrix> out(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            op(i, out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Multiply4x4_Ours(benchmark::State& state)
{
    if (!SanityCheck(state, OursProduct, ReferenceProduct, 1e-5f))
        return;
    const Inputs& in = GetInputs();
    TimeBatch<Matrix4x4f>(state, [&](int i, Matrix4x4f& out) {
        MultiplyMatrices4x4(in.matrices[i], in.matrices[(i + 1) % kBatch], out);
    });
}

void Multiply4x4_Ref(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    TimeBatch<glm::mat4>(state, [&](int i, glm::mat4& out) { out = in.glmMatrices[i] * in.glmMatrices[(i + 1) % kBatch]; });
}

void InvertFull_Ours(benchmark::State& state)
{
    if (!SanityCheck(state, OursInverse, ReferenceInverse, 1e-4f))
        return;
    const Inputs& in = GetInputs();
    TimeBatch<Matrix4x4f>(state, [&](int i, Matrix4x4f& out) { InvertMatrix4x4_Full(in.viewProjections[i], out); });
}

void InvertFull_Ref(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    TimeBatch<glm::mat4>(state, [&](int i, glm::mat4& out) { out = glm::inverse(in.glmViewProjections[i]); });
}

void InvertAffine_Ours(benchmark::State& state)
{
    if (!SanityCheck(state, OursAffineInverse, ReferenceAffineInverse, 1e-4f))
        return;
    const Inputs& in = GetInputs();
    TimeBatch<Matrix4x4f>(state, [&](int i, Matrix4x4f& out) { Matrix4x4f::Invert_General3D(in.affine[i], out); });
}

void InvertAffine_Ref(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    TimeBatch<glm::mat4>(state, [&](int i, glm::mat4& out) { out = glm::affineInverse(in.glmAffine[i]); });
}

void ComposeTRS_Ours(benchmark::State& state)
{
    if (!SanityCheck(state, OursTRS, ReferenceTRSAt, 1e-5f))
        return;
    const Inputs& in = GetInputs();
    TimeBatch<Matrix4x4f>(state, [&](int i, Matrix4x4f& out) {
        out.SetTRS(in.positions[i], in.rotations[i], in.scales[i]);
    });
}

void ComposeTRS_Ref(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    TimeBatch<glm::mat4>(state, [&](int i, glm::mat4& out) {
        out = ReferenceTRS(in.glmPositions[i], in.glmRotations[i], in.glmScales[i]);
    });
}

void QuaternionToMatrix_Ours(benchmark::State& state)
{
    if (!SanityCheck(state, OursRotation, ReferenceRotation, 1e-6f))
        return;
    const Inputs& in = GetInputs();
    TimeBatch<Matrix4x4f>(state, [&](int i, Matrix4x4f& out) { QuaternionToMatrix4x4(in.rotations[i], out); });
}

void QuaternionToMatrix_Ref(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    TimeBatch<glm::mat4>(state, [&](int i, glm::mat4& out) { out = glm::mat4_cast(in.glmRotations[i]); });
}
}

BENCHMARK(Multiply4x4_Ours);
BENCHMARK(Multiply4x4_Ref);
BENCHMARK(InvertFull_Ours);
BENCHMARK(InvertFull_Ref);
BENCHMARK(InvertAffine_Ours);
BENCHMARK(InvertAffine_Ref);
BENCHMARK(ComposeTRS_Ours);
BENCHMARK(ComposeTRS_Ref);
BENCHMARK(QuaternionToMatrix_Ours);
BENCHMARK(QuaternionToMatrix_Ref);

VELMO_BENCHMARK_GOAL("Multiply4x4", 1.2);
VELMO_BENCHMARK_GOAL("InvertFull", 1.2);
VELMO_BENCHMARK_GOAL("InvertAffine", 1.2);
VELMO_BENCHMARK_GOAL("ComposeTRS", 1.2);
VELMO_BENCHMARK_GOAL("QuaternionToMatrix", 1.2);
