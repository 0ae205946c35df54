#pragma once
// A capsule collider: radius, height (caps included), axis direction (0 x, 1 y, 2 z; kept in 0..2) and
// centre in local space.
#include "Modules/Physics/Collider.h"

class CapsuleCollider : public Collider
{
    VELMO_DECLARE_OBJECT(CapsuleCollider, Collider)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void CalculateShapePose(Vector3f& position, Quaternionf& rotation) const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit capsule's radius and cylinder length (caps excluded), each at least 1e-5.
    void GetScaledRadiusAndHeight(const Vector3f& extraScale, float& radius, float& length) const;

  private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};
