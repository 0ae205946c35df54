#pragma once
// A sphere collider: radius and centre in local space; the kit radius takes the largest absolute
// component of the transform's lossy scale.
#include "Modules/Physics/Collider.h"

class SphereCollider : public Collider
{
    VELMO_DECLARE_OBJECT(SphereCollider, Collider)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void CalculateShapePose(Vector3f& position, Quaternionf& rotation) const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // max(|radius x max |scale||, 1e-5).
    float GetScaledRadius(const Vector3f& extraScale) const;

  private:
    float m_Radius;
    Vector3f m_Center;
};
