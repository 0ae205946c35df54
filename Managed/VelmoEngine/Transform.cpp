// The managed logic of VelmoEngine.Transform: properties and methods by value over the by-address internal
// calls.
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace VelmoEngine
{
Vector3 Transform::get_position()
{
    Vector3 value{};
    INTERNAL_get_position(value);
    return value;
}

void Transform::set_position(Vector3 value)
{
    INTERNAL_set_position(value);
}

Vector3 Transform::get_localPosition()
{
    Vector3 value{};
    INTERNAL_get_localPosition(value);
    return value;
}

void Transform::set_localPosition(Vector3 value)
{
    INTERNAL_set_localPosition(value);
}

Quaternion Transform::get_rotation()
{
    Quaternion value{};
    INTERNAL_get_rotation(value);
    return value;
}

void Transform::set_rotation(Quaternion value)
{
    INTERNAL_set_rotation(value);
}

Quaternion Transform::get_localRotation()
{
    Quaternion value{};
    INTERNAL_get_localRotation(value);
    return value;
}

void Transform::set_localRotation(Quaternion value)
{
    INTERNAL_set_localRotation(value);
}

Vector3 Transform::get_localScale()
{
    Vector3 value{};
    INTERNAL_get_localScale(value);
    return value;
}

void Transform::set_localScale(Vector3 value)
{
    INTERNAL_set_localScale(value);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value{};
    INTERNAL_get_worldToLocalMatrix(value);
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    INTERNAL_get_localToWorldMatrix(value);
    return value;
}

Vector3 Transform::get_lossyScale()
{
    Vector3 value{};
    INTERNAL_get_lossyScale(value);
    return value;
}

Transform* Transform::get_parent()
{
    return get_parentInternal();
}

void Transform::set_parent(Transform* value)
{
    set_parentInternal(value);
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation)
{
    INTERNAL_CALL_SetPositionAndRotation(this, position, rotation);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    INTERNAL_CALL_LookAt(this, worldPosition, worldUp);
}

#define VELMO_TRANSFORM_BY_VALUE(Name)                                                                       \
    Vector3 Transform::Name(Vector3 value)                                                                   \
    {                                                                                                        \
        Vector3 result{};                                                                                    \
        INTERNAL_CALL_##Name(this, value, result);                                                           \
        return result;                                                                                       \
    }
VELMO_TRANSFORM_BY_VALUE(TransformDirection)
VELMO_TRANSFORM_BY_VALUE(InverseTransformDirection)
VELMO_TRANSFORM_BY_VALUE(TransformVector)
VELMO_TRANSFORM_BY_VALUE(InverseTransformVector)
VELMO_TRANSFORM_BY_VALUE(TransformPoint)
VELMO_TRANSFORM_BY_VALUE(InverseTransformPoint)
#undef VELMO_TRANSFORM_BY_VALUE
} // namespace VelmoEngine
