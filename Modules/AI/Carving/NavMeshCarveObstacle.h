#pragma once
// What the carving needs of a carving obstacle.
#include <cstdint>

namespace Nav
{

struct NavMeshObstacleCarveShape;

class NavMeshCarveObstacle
{
public:
    virtual ~NavMeshCarveObstacle() = default;
    // Raised whenever the carve shape changes.
    virtual int32_t GetCarveVersion() const = 0;
    // The world-space shape with its world bounds.
    virtual void GetCarveShape(NavMeshObstacleCarveShape& shape) const = 0;
};

} // namespace Nav
