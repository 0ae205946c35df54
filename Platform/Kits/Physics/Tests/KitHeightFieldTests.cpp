// Height fields: the samples as handed over (rows along x, columns along z) under Bullet's own ray test,
// and the refused sizes and samples.
#include <gtest/gtest.h>
#include <btBulletCollisionCommon.h>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"

using namespace PhysicsKit;

namespace
{
std::vector<std::string> gFieldReports;
void RecordFieldReport(ErrorCode, const char* message, const char*, int)
{
    gFieldReports.emplace_back(message);
}

// The height where a vertical ray through (x, z) of the shape's own frame meets it (NaN: no hit).
float HeightUnder(btCollisionShape* shape, float x, float z)
{
    btCollisionObject object;
    object.setCollisionShape(shape);
    btTransform from(btQuaternion::getIdentity(), btVector3(x, 1000.0f, z));
    btTransform to(btQuaternion::getIdentity(), btVector3(x, -1000.0f, z));
    btCollisionWorld::ClosestRayResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::rayTestSingle(from, to, &object, shape, object.getWorldTransform(), result);
    return result.hasHit() ? result.m_hitPointWorld.y() : std::numeric_limits<float>::quiet_NaN();
}
} // namespace

TEST(KitHeightField, SamplesKeepTheirRowsAlongXAndColumnsAlongZ)
{
    // A plane h = 10 row + 3 column: any triangulation of the grid gives it back exactly.
    const uint32_t rows = 4, columns = 3;
    std::vector<int16_t> samples;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            samples.push_back(static_cast<int16_t>(10 * r + 3 * c));
    HeightField* field = CreateHeightField(HeightFieldSource{rows, columns, samples.data()});
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(GetHeightFieldRows(*field), rows);
    EXPECT_EQ(GetHeightFieldColumns(*field), columns);
    EXPECT_EQ(GetHeightFieldSample(*field, 3, 1), 33);
    // Bullet centres its shape on its bounds: x from -1.5 to 1.5, z from -1 to 1, heights 0..36 about 18.
    btCollisionShape* shape = GetHeightFieldShape(*field);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(GetHeightFieldShape(*field), shape);
    const float points[][2] = {{0.25f, 0.6f}, {-1.2f, -0.7f}, {1.4f, 0.1f}};
    for (const auto& p : points)
    {
        float expected = 10.0f * (p[0] + 1.5f) + 3.0f * (p[1] + 1.0f) - 18.0f;
        EXPECT_NEAR(HeightUnder(shape, p[0], p[1]), expected, 1e-3f) << p[0] << ", " << p[1];
    }
    ReleaseHeightField(field);
}

TEST(KitHeightField, RefusesSizesAndSamplesOutOfRange)
{
    gFieldReports.clear();
    SetErrorCallback(&RecordFieldReport);
    const int16_t samples[] = {0, 1, 2, 3, 4, 5};
    const int16_t tooHigh[] = {0, 1, 32767, 3};
    EXPECT_EQ(CreateHeightField(HeightFieldSource{1, 6, samples}), nullptr);
    EXPECT_EQ(CreateHeightField(HeightFieldSource{2, 0, samples}), nullptr);
    EXPECT_EQ(CreateHeightField(HeightFieldSource{2, 3, nullptr}), nullptr);
    EXPECT_EQ(CreateHeightField(HeightFieldSource{2, 2, tooHigh}), nullptr);
    EXPECT_EQ(CreateHeightField(HeightFieldSource{1u << 14, 1u << 14, samples}),
              nullptr); // beyond the sample limit
    EXPECT_EQ(gFieldReports.size(), 5u);
    SetErrorCallback(nullptr);
    HeightField* lowest = CreateHeightField(HeightFieldSource{2, 3, samples});
    EXPECT_NE(lowest, nullptr);
    ReleaseHeightField(lowest);
    ReleaseHeightField(nullptr);
}
