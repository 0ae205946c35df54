#pragma once
// A behaviour that marks a moving or static box or capsule agents must not walk through. Registered with
// the nav mesh manager while enabled; each frame it updates its moving state, and its carve shape and
// version tell the carving when and what to cut.
#include <cstdint>

#include "Modules/AI/Carving/NavMeshCarveObstacle.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace Nav
{

enum NavMeshObstacleShape : int32_t
{
    kObstacleShapeCapsule = 0,
    kObstacleShapeBox = 1,
};

// What the carving reads of an obstacle.
struct NavMeshObstacleCarveShape
{
    int32_t shape;
    Vector3f center;
    Vector3f extents;
    Vector3f xAxis, yAxis, zAxis;
    Vector3f boundsMin, boundsMax;
};

constexpr int32_t kObstacleChangedPosition = 1;
constexpr int32_t kObstacleChangedRotation = 2;
constexpr int32_t kObstacleChangedScale = 4;
constexpr int32_t kObstacleForceUpdate = 8;

class NavMeshObstacle : public Behaviour, public NavMeshCarveObstacle
{
    VELMO_DECLARE_OBJECT(NavMeshObstacle, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    NavMeshObstacle(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    // The transform-change interest "s_NavMeshObstacleTRSInterest" (position, rotation, scale).
    static void InitializeClass();
    static void CleanupClass();
    // Marks every registered obstacle whose transform changed since the last call.
    static void MarkMovedObstacles();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetCarving(bool carve);
    bool GetCarving() const { return m_Carve; }
    void SetCarveOnlyStationary(bool value);
    void SetMoveThreshold(float value) { m_MoveThreshold = value; }
    void SetTimeToStationary(float value) { m_TimeToStationary = value; }
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetRadius(float r);
    void SetHeight(float h);
    void SetSize(const Vector3f& size);
    Vector3f GetSize() const { return m_Extents * 2.0f; }
    void SetCenter(const Vector3f& center);
    void SetShape(int32_t shape);
    int32_t GetShape() const { return m_Shape; }
    const Vector3f& GetExtents() const { return m_Extents; }
    // No renderer bounds are available here: the shape takes its default size.
    void FitToRenderer();

    // Marks the transform as changed (MarkMovedObstacles does it for the obstacles whose transform moved).
    void MarkTransformChanged()
    {
        m_ChangeFlags |= kObstacleChangedPosition | kObstacleChangedRotation | kObstacleChangedScale;
    }
    void UpdateState(float deltaTime);
    bool HasMoved(float distance) const;
    bool IsMoving() const { return m_Moving != 0; }
    int32_t GetVersion() const { return m_Version; }
    Vector3f GetScaledExtents() const;
    void GetWorldCenterAndAxes(Vector3f& center, Vector3f& x, Vector3f& y, Vector3f& z) const;
    void GetCarveShape(NavMeshObstacleCarveShape& shape) const override;
    int32_t GetCarveVersion() const override { return m_Version; }
    int32_t& ManagerHandle() { return m_ManagerHandle; }
    // The obstacle's slot in the carving, -1 while it does not carve.
    int32_t& CarveHandle() { return m_CarveHandle; }
    // The obstacle's avoidance obstacle in the crowd, 0 when it has none.
    uint64_t& CrowdObstacleHandle() { return m_CrowdObstacle; }

  private:
    void TakeSnapshot();
    void SetTransformInterest(bool interested);

    int32_t m_ManagerHandle = -1;
    int32_t m_CarveHandle = -1;
    uint64_t m_CrowdObstacle = 0;
    int32_t m_Shape = kObstacleShapeBox;
    Vector3f m_Center;
    Vector3f m_Extents{0.5f, 1.0f, 0.5f};
    bool m_Carve = false;
    bool m_CarveOnlyStationary = true;
    float m_MoveThreshold = 0.1f;
    float m_TimeToStationary = 0.5f;
    Vector3f m_Velocity;
    Vector3f m_CarvedPosition;
    Quaternionf m_CarvedRotation = Quaternionf::identity();
    Vector3f m_CarvedScale{1.0f, 1.0f, 1.0f};
    float m_CarvedSize = 0.0f;
    int32_t m_ChangeFlags = kObstacleForceUpdate;
    int32_t m_Moving = 0;
    float m_StationaryTime = 0.0f;
    int32_t m_Version = 0;
};

} // namespace Nav
