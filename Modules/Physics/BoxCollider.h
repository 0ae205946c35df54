#pragma once
// A box collider: its size and centre in the game object's local space; the kit box takes the
// transform's world (lossy) scale.
#include "Modules/Physics/Collider.h"

class BoxCollider : public Collider
{
    VELMO_DECLARE_OBJECT(BoxCollider, Collider)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void CalculateShapePose(Vector3f& position, Quaternionf& rotation) const override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // |size x lossy scale x extra| / 2 per axis, at least 2^-23 (NaN too).
    Vector3f GetWorldHalfExtents(const Vector3f& extraScale) const;
    Vector3f GetWorldCenter() const;

  private:
    Vector3f m_Size;
    Vector3f m_Center;
};
