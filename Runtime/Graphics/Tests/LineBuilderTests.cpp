// The line builder's strip: vertex counts, and positions, texture coordinates, caps and corners worked out
// independently with GLM for lines whose geometry is known (an L-shaped path, a straight segment).
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>
#include "Runtime/Graphics/Tests/GlmMatrix.h"
#include "Runtime/Graphics/LineBuilder.h"

namespace
{
glm::vec3 ToGlm(const Vector3f& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

LineParameters ConstantWidth(float width)
{
    LineParameters p;
    p.widthMultiplier = width;
    p.widthCurve.AddKey(Keyframe(0.0f, 1.0f));
    p.widthCurve.AddKey(Keyframe(1.0f, 1.0f));
    return p;
}

// Working-space points of the tests, the transforms around them, and the input points that map to them.
struct LineSetup
{
    glm::mat4 toWorking =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), 0.7f, glm::vec3(0, 1, 1));
    glm::mat4 toOutput = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-5, 0, 2)), glm::vec3(2, 2, 2));
    std::vector<Vector3f> inputs;

    explicit LineSetup(const std::vector<glm::vec3>& working)
    {
        const glm::mat4 back = glm::inverse(toWorking);
        for (const glm::vec3& w : working)
        {
            const glm::vec4 p = back * glm::vec4(w, 1.0f);
            inputs.emplace_back(p.x, p.y, p.z);
        }
    }
    glm::vec3 Output(float x, float y, float z) const
    {
        return glm::vec3(toOutput * glm::vec4(x, y, z, 1.0f));
    }
};

TEST(LineBuilder, WritesExactlyTheVertexCount)
{
    const struct
    {
        int count, corners, caps;
        bool closed;
        size_t vertices;
    } cases[] = {
        {2, 0, 0, false, 4},  {5, 0, 0, false, 10}, {5, 3, 0, false, 28}, {5, 0, 2, false, 26},
        {5, 3, 2, false, 44}, {5, 0, 2, true, 10},  {5, 3, 0, true, 34},  {3, 1, 1, true, 10},
    };
    const std::vector<glm::vec3> zigzag{{0, 0, -2}, {3, 1, -2}, {5, -2, -2}, {9, 0, -2}, {12, 4, -2}};
    const LineSetup setup(zigzag);
    for (const auto& c : cases)
    {
        for (const bool lit : {false, true})
        {
            LineParameters p = ConstantWidth(0.5f);
            p.numCornerVertices = c.corners;
            p.numCapVertices = c.caps;
            p.alignment = kLineAlignmentLocal;
            p.generateLightingData = lit;
            ASSERT_EQ(c.vertices, LineBuilder::GetVertexCount(p, c.count, c.closed));
            const size_t stride = lit ? sizeof(LineVertexLit) : sizeof(LineVertex);
            std::vector<uint8_t> buffer((c.vertices + 2) * stride, 0xCD);
            EXPECT_EQ(c.vertices, LineBuilder::Build(buffer.data(), p, MatrixFromGlm(setup.toWorking),
                                                     MatrixFromGlm(setup.toOutput), setup.inputs.data(),
                                                     c.count, c.closed));
            for (size_t i = c.vertices * stride; i < buffer.size(); ++i)
                ASSERT_EQ(0xCD, buffer[i]) << "written past the count, case " << c.count << "/" << c.corners;
        }
    }
}

// An L-shaped path (4 along x, then 4 along y) of width 1 in the working xy plane: the ends are offset
// straight across, the corner to its miter points (4.5, -0.5) outside and (3.5, 0.5) inside.
TEST(LineBuilder, MiteredPathMatchesGlm)
{
    const LineSetup setup({{0, 0, -2}, {4, 0, -2}, {4, 4, -2}});
    LineParameters p = ConstantWidth(1.0f);
    p.alignment = kLineAlignmentLocal;
    std::vector<LineVertex> vertices(LineBuilder::GetVertexCount(p, 3, false));
    ASSERT_EQ(6u, vertices.size());
    LineBuilder::Build(vertices.data(), p, MatrixFromGlm(setup.toWorking), MatrixFromGlm(setup.toOutput),
                       setup.inputs.data(), 3, false);
    const glm::vec3 expected[] = {setup.Output(0, -0.5f, -2),    setup.Output(0, 0.5f, -2),
                                  setup.Output(4.5f, -0.5f, -2), setup.Output(3.5f, 0.5f, -2),
                                  setup.Output(4.5f, 4, -2),     setup.Output(3.5f, 4, -2)};
    const float u[] = {0, 0, 0.5f, 0.5f, 1, 1};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_LT(glm::distance(expected[i], ToGlm(vertices[i].position)), 1e-3f) << "vertex " << i;
        EXPECT_NEAR(u[i], vertices[i].uv.x, 1e-6f);
        EXPECT_EQ(i % 2 == 0 ? 1.0f : 0.0f, vertices[i].uv.y);
    }

    // Tiled texture coordinates run in working-space length; per-segment ones by point index.
    const struct
    {
        int mode;
        float u[3];
    } modes[] = {{kLineTextureTile, {0, 4, 8}},
                 {kLineTextureDistributePerSegment, {0, 0.5f, 1}},
                 {kLineTextureRepeatPerSegment, {0, 1, 2}},
                 {7, {0, 0.5f, 1}}};
    for (const auto& m : modes)
    {
        p.textureMode = m.mode;
        LineBuilder::Build(vertices.data(), p, MatrixFromGlm(setup.toWorking), MatrixFromGlm(setup.toOutput),
                           setup.inputs.data(), 3, false);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.u[i], vertices[2 * i].uv.x, 1e-5f) << "mode " << m.mode;
    }
}

// Caps: every rim vertex lies half a width from the end point, the centre repeats between them; corners:
// every rim vertex lies a full width from the corner's pivot; lit vertices carry the output's z axis as
// normal.
TEST(LineBuilder, CapsAndCornersMatchGlm)
{
    const LineSetup setup({{0, 0, -2}, {4, 0, -2}, {4, 4, -2}});
    LineParameters p = ConstantWidth(1.0f);
    p.alignment = kLineAlignmentLocal;
    p.numCapVertices = 3;
    p.numCornerVertices = 4;
    p.generateLightingData = true;
    std::vector<LineVertexLit> vertices(LineBuilder::GetVertexCount(p, 3, false));
    ASSERT_EQ(6u + 2 * 4 + 4 * 3 + 8, vertices.size());
    LineBuilder::Build(vertices.data(), p, MatrixFromGlm(setup.toWorking), MatrixFromGlm(setup.toOutput),
                       setup.inputs.data(), 3, false);
    const glm::vec3 start = setup.Output(0, 0, -2), corner = setup.Output(4, 0, -2),
                    end = setup.Output(4, 4, -2);
    const float scale = 2.0f; // of the output transform
    // Start cap: 5 pairs (rim, centre) or (centre, rim), then the start pair.
    for (int i = 0; i < 10; ++i)
    {
        const float d = glm::distance(start, ToGlm(vertices[i].position));
        EXPECT_TRUE(std::abs(d) < 1e-4f || std::abs(d - 0.5f * scale) < 1e-4f) << "start cap vertex " << i;
    }
    // Corner: 5 pairs; the pivot (inner miter point (3.5, 0.5)) and the rim a full width away.
    const glm::vec3 pivot = setup.Output(3.5f, 0.5f, -2);
    for (int i = 12; i < 22; ++i)
    {
        const float d = glm::distance(pivot, ToGlm(vertices[i].position));
        EXPECT_TRUE(std::abs(d) < 1e-3f || std::abs(d - 1.0f * scale) < 1e-3f) << "corner vertex " << i;
    }
    // The rim sweeps from the incoming to the outgoing offset: (3.5, -0.5) to (4.5, 0.5).
    auto rimOf = [&](int pair)
    {
        const glm::vec3 a = ToGlm(vertices[12 + 2 * pair].position),
                        b = ToGlm(vertices[13 + 2 * pair].position);
        return glm::distance(a, pivot) > glm::distance(b, pivot) ? a : b;
    };
    EXPECT_LT(glm::distance(setup.Output(3.5f, -0.5f, -2), rimOf(0)), 1e-3f);
    EXPECT_LT(glm::distance(setup.Output(4.5f, 0.5f, -2), rimOf(4)), 1e-3f);
    (void)corner;
    for (size_t i = vertices.size() - 10; i < vertices.size(); ++i)
    {
        const float d = glm::distance(end, ToGlm(vertices[i].position));
        EXPECT_TRUE(std::abs(d) < 1e-4f || std::abs(d - 0.5f * scale) < 1e-4f) << "end cap vertex " << i;
    }
    for (const LineVertexLit& v : vertices)
    {
        EXPECT_LT(glm::distance(glm::vec3(0, 0, scale), ToGlm(v.normal)), 1e-5f);
        EXPECT_EQ(1.0f, v.tangent[3]);
    }
}

// A closed square: the first emitted point is emitted again at the end, so the strip closes on itself,
// and each corner's miter sits on the diagonal.
TEST(LineBuilder, ClosedLineEndsWhereItStarts)
{
    const LineSetup setup({{0, 0, -1}, {2, 0, -1}, {2, 2, -1}, {0, 2, -1}, {0, 0, -1}});
    LineParameters p = ConstantWidth(0.5f);
    p.alignment = kLineAlignmentLocal;
    std::vector<LineVertex> vertices(LineBuilder::GetVertexCount(p, 5, true));
    ASSERT_EQ(10u, vertices.size());
    LineBuilder::Build(vertices.data(), p, MatrixFromGlm(setup.toWorking), MatrixFromGlm(setup.toOutput),
                       setup.inputs.data(), 5, true);
    EXPECT_LT(glm::distance(ToGlm(vertices[0].position), ToGlm(vertices[8].position)), 1e-4f);
    EXPECT_LT(glm::distance(ToGlm(vertices[1].position), ToGlm(vertices[9].position)), 1e-4f);
    // Corners at distance sqrt(2) x half width from their point, one outside the square and one inside.
    const glm::vec3 corners[] = {setup.Output(0, 0, -1), setup.Output(2, 0, -1), setup.Output(2, 2, -1),
                                 setup.Output(0, 2, -1)};
    for (int k = 0; k < 4; ++k)
        for (int side = 0; side < 2; ++side)
            EXPECT_NEAR(std::sqrt(2.0f) * 0.25f * 2.0f,
                        glm::distance(corners[k], ToGlm(vertices[2 * k + side].position)), 1e-3f)
                << "corner " << k;
}

// Camera-facing lines offset across the direction as seen from the working-space origin: a segment along x
// in front of the eye (z < 0) gets offsets along y.
TEST(LineBuilder, ViewAlignedOffsetsFaceTheOrigin)
{
    const std::vector<Vector3f> points{{-1, 0, -5}, {1, 0, -5}};
    LineParameters p = ConstantWidth(0.2f);
    std::vector<LineVertex> vertices(4);
    const Matrix4x4f identity = MatrixFromGlm(glm::mat4(1.0f));
    LineBuilder::Build(vertices.data(), p, identity, identity, points.data(), 2, false);
    for (const LineVertex& v : vertices)
    {
        EXPECT_NEAR(0.1f, std::abs(v.position.y), 1e-5f);
        EXPECT_NEAR(-5.0f, v.position.z, 1e-6f);
    }
    EXPECT_NEAR(-1.0f, vertices[0].position.x, 1e-6f);
    EXPECT_NEAR(1.0f, vertices[3].position.x, 1e-6f);
    EXPECT_GT(vertices[0].position.y * vertices[1].position.y, -1.0f);
    EXPECT_LT(vertices[0].position.y * vertices[1].position.y, 0.0f);
}
} // namespace
