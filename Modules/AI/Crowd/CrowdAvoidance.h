#pragma once
// Local avoidance: the hashed grid of everything that moves and the velocity sampler that scores
// candidate velocities against velocity obstacles of neighbours, obstacle shapes and walls.
#include "Modules/AI/Crowd/CrowdTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <vector>

namespace Nav
{

class NeighbourGrid
{
  public:
    // A pool of poolSize items and max(4, P / 2) buckets, P the smallest power of two not below poolSize.
    void Create(int poolSize);
    void Clear();
    void SetInverseCellSize(float x, float z)
    {
        m_InvCellX = x;
        m_InvCellZ = z;
    }
    void AddItem(CrowdHandle id, float minX, float minZ, float maxX, float maxZ);
    // Items of the rect, nearest the rect's centre cell first; each id once.
    int QueryItems(float minX, float minZ, float maxX, float maxZ, CrowdHandle* out, int maxCount) const;
    int ItemCount() const { return m_Count; }
    int BucketCount() const { return (int)m_Buckets.size(); }

  private:
    struct Item
    {
        CrowdHandle id;
        int32_t next;
        int16_t x, y;
    };
    int32_t Bucket(int x, int y) const;
    void AppendCell(int x, int y, CrowdHandle* out, int& n, int maxCount, bool unique) const;

    std::vector<Item> m_Pool;
    std::vector<int32_t> m_Buckets;
    int m_Count = 0;
    bool m_Full = false;
    float m_InvCellX = 1.0f;
    float m_InvCellZ = 1.0f;
    int m_MinX = 65535, m_MinY = 65535, m_MaxX = -65535, m_MaxY = -65535;
};

constexpr int kSamplerMaxEntries = 104;

// One member's velocity sampling, in the member's local frame (only x and z are used).
class AvoidanceSampler
{
  public:
    void Reset(const Quaternionf& frameRotation, const Vector3f& framePosition, float radius, float height);
    void AddCircle(const Vector3f& position, const Vector3f& velocity, float radius, float weight);
    void AddSegment(const Vector3f& start, const Vector3f& end);
    void AddCapsuleObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX,
                            const Vector3f& axisY, const Vector3f& axisZ, const Vector3f& velocity);
    void AddBoxObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX,
                        const Vector3f& axisY, const Vector3f& axisZ, const Vector3f& velocity);
    // The chosen velocity (world) and the number of scored candidates.
    int SampleVelocityRings(Vector3f& result, const Vector3f& velocity, const Vector3f& desiredVelocity,
                            const AvoidanceParams& params, float maxSpeed, float horizon);

    int CircleCount() const { return m_CircleCount; }
    int SegmentCount() const { return m_SegmentCount; }
    int HullCount() const { return m_HullCount; }

  private:
    struct Circle
    {
        Vector2f position, velocity;
        float radius, weight;
    };
    struct Segment
    {
        Vector2f start, end;
        float weight;
    };
    struct Hull
    {
        Vector2f start, end, velocity, centre, direction;
        float halfLength, radius, weight;
    };
    Vector2f LocalPoint(const Vector3f& p) const;
    Vector2f LocalVector(const Vector3f& v) const;
    Vector3f LocalPoint3(const Vector3f& p) const;
    Vector3f LocalVector3(const Vector3f& v) const;
    void AddHull(const Vector2f& a, const Vector2f& b, const Vector2f& velocity, float radius, float weight);
    void AddLocalCircle(const Vector2f& position, const Vector2f& velocity, float radius, float weight);
    float Score(const Vector2f& vc, const Vector2f& v, const Vector2f& dv, const AvoidanceParams& params,
                float vmax, float horizon) const;

    Circle m_Circles[kSamplerMaxEntries];
    Segment m_Segments[kSamplerMaxEntries];
    Hull m_Hulls[kSamplerMaxEntries];
    int m_CircleCount = 0;
    int m_SegmentCount = 0;
    int m_HullCount = 0;
    Quaternionf m_Rotation = Quaternionf::identity();
    Vector3f m_Position;
    float m_Radius = 0.0f;
    float m_Height = 0.0f;
};

} // namespace Nav
