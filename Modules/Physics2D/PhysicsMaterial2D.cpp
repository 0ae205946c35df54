#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Serialize/TransferFunctions.h"

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    Reset();
}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = kDefaultFriction2D;
    m_Bounciness = kDefaultBounciness2D;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    for (float* value : {&m_Friction, &m_Bounciness})
        *value = std::isnan(*value) ? 0.0f : std::clamp(*value, 0.0f, 100000.0f);
}

template <class TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Friction, "friction");
    transfer.Transfer(m_Bounciness, "bounciness");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)
