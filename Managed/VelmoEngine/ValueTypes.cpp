// The managed logic of the engine's value types: Vector3, Quaternion and Hash128.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine
{
void Vector3::ctor(float x_, float y_, float z_)
{
    x = x_;
    y = y_;
    z = z_;
}

void Quaternion::ctor(float x_, float y_, float z_, float w_)
{
    x = x_;
    y = y_;
    z = z_;
    w = w_;
}

Quaternion Quaternion::get_identity()
{
    return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

void Hash128::ctor(uint32_t u32_0, uint32_t u32_1, uint32_t u32_2, uint32_t u32_3)
{
    m_u32_0 = u32_0;
    m_u32_1 = u32_1;
    m_u32_2 = u32_2;
    m_u32_3 = u32_3;
}

bool Hash128::get_isValid()
{
    return (m_u32_0 | m_u32_1 | m_u32_2 | m_u32_3) != 0;
}

Korlex::String* Hash128::ToString()
{
    return Internal_Hash128ToString(m_u32_0, m_u32_1, m_u32_2, m_u32_3);
}

Hash128 Hash128::Parse(Korlex::String* hashString)
{
    Hash128 result{};
    INTERNAL_CALL_Parse(hashString, result);
    return result;
}
} // namespace VelmoEngine
