// Height fields: a grid of 16-bit samples kept by the kit, and Bullet's height-field shape over them.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <algorithm>
#include <memory>
#include "Platform/Kits/Physics/KitInternals.h"

namespace PhysicsKit
{
class HeightField
{
  public:
    HeightField() = default;
    HeightField(const HeightField&) = delete;
    HeightField& operator=(const HeightField&) = delete;
    ~HeightField() { delete shape; }

    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<int16_t> samples;
    // The samples with x (the row) fastest, as Bullet's shape walks them.
    std::vector<int16_t> bulletOrder;
    uint32_t references = 1;
    btHeightfieldTerrainShape* shape = nullptr;
};

HeightField* CreateHeightField(const HeightFieldSource& source)
{
    const uint64_t count = static_cast<uint64_t>(source.rows) * source.columns;
    if (source.samples == nullptr || source.rows < 2 || source.columns < 2 || count > kMaxHeightFieldSamples)
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "CreateHeightField: invalid size %u x %u", source.rows, source.columns);
        return nullptr;
    }
    if (std::any_of(source.samples, source.samples + count, [](int16_t h) { return h > kMaxHeightSample; }))
    {
        ReportError(ErrorCode::kInvalidParameter, __FILE__, __LINE__,
                    "CreateHeightField: a sample is above %d", kMaxHeightSample);
        return nullptr;
    }
    std::unique_ptr<HeightField> field(new HeightField);
    field->rows = source.rows;
    field->columns = source.columns;
    field->samples.assign(source.samples, source.samples + count);
    return field.release();
}

void ReleaseHeightField(HeightField* field)
{
    if (field != nullptr && --field->references == 0)
        delete field;
}

uint32_t GetHeightFieldRows(const HeightField& field)
{
    return field.rows;
}
uint32_t GetHeightFieldColumns(const HeightField& field)
{
    return field.columns;
}

int16_t GetHeightFieldSample(const HeightField& field, uint32_t row, uint32_t column)
{
    if (row >= field.rows || column >= field.columns)
        return 0;
    return field.samples[static_cast<size_t>(row) * field.columns + column];
}

btCollisionShape* GetHeightFieldShape(HeightField& field)
{
    if (field.shape == nullptr)
    {
        const auto [lowest, highest] = std::minmax_element(field.samples.begin(), field.samples.end());
        // Bullet walks the grid with x fastest; our rows run along x and the columns (fastest in the
        // samples) along z, so Bullet gets the samples transposed.
        field.bulletOrder.resize(field.samples.size());
        for (uint32_t row = 0; row < field.rows; ++row)
            for (uint32_t column = 0; column < field.columns; ++column)
                field.bulletOrder[static_cast<size_t>(column) * field.rows + row] =
                    field.samples[static_cast<size_t>(row) * field.columns + column];
        field.shape = new btHeightfieldTerrainShape(
            static_cast<int>(field.rows), static_cast<int>(field.columns), field.bulletOrder.data(), 1.0f,
            static_cast<btScalar>(*lowest), static_cast<btScalar>(*highest), 1, PHY_SHORT, false);
        field.shape->setUserIndex(kKitTag);
        field.shape->setUserPointer(nullptr);
    }
    return field.shape;
}
} // namespace PhysicsKit
