// Native bodies of VelmoEngine.Transform: positions, rotations and scales by address, the hierarchy and the
// space conversions, over the object model's transforms.
#include <algorithm>
#include <climits>
#include <cstring>
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
Vector3f ToNative(const VelmoEngine::Vector3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToNative(const VelmoEngine::Quaternion& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

VelmoEngine::Vector3 ToManaged(const Vector3f& v)
{
    return VelmoEngine::Vector3{v.x, v.y, v.z};
}

VelmoEngine::Quaternion ToManaged(const Quaternionf& q)
{
    return VelmoEngine::Quaternion{q.x, q.y, q.z, q.w};
}

// Both store their sixteen floats column by column.
VelmoEngine::Matrix4x4 ToManaged(const Matrix4x4f& m)
{
    static_assert(sizeof(VelmoEngine::Matrix4x4) == sizeof(m.m_Data));
    VelmoEngine::Matrix4x4 result;
    std::memcpy(&result, m.m_Data, sizeof(result));
    return result;
}

Transform& Self(VelmoEngine::Transform* self)
{
    return UnwrapScriptingObject<Transform>(self);
}

VelmoEngine::Transform* WrapperOf(Transform* transform)
{
    return static_cast<VelmoEngine::Transform*>(GetOrCreateScriptingWrapper(transform));
}

// A parent argument: null stays null (a root), a destroyed one raises.
Transform* ParentArgument(VelmoEngine::Transform* parent)
{
    return parent != nullptr ? &UnwrapScriptingObject<Transform>(parent) : nullptr;
}

// Moves the transform among its parent's children; nothing happens for a transform without a parent.
void MoveAmongSiblings(Transform& transform, int index)
{
    Transform* parent = transform.GetParent();
    if (parent == nullptr)
        return;
    const int last = parent->GetChildCount() - 1;
    transform.SetSiblingIndex(std::clamp(index, 0, std::max(last, 0)));
}
} // namespace

namespace VelmoEngineBindings
{
void Transform_INTERNAL_get_position(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    value = ToManaged(Self(self).GetPosition());
}

void Transform_INTERNAL_set_position(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    Self(self).SetPosition(ToNative(value));
}

void Transform_INTERNAL_get_localPosition(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    value = ToManaged(Self(self).GetLocalPosition());
}

void Transform_INTERNAL_set_localPosition(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    Self(self).SetLocalPosition(ToNative(value));
}

void Transform_INTERNAL_get_rotation(VelmoEngine::Transform* self, VelmoEngine::Quaternion& value)
{
    value = ToManaged(Self(self).GetRotation());
}

void Transform_INTERNAL_set_rotation(VelmoEngine::Transform* self, VelmoEngine::Quaternion& value)
{
    Self(self).SetRotation(ToNative(value));
}

void Transform_INTERNAL_get_localRotation(VelmoEngine::Transform* self, VelmoEngine::Quaternion& value)
{
    value = ToManaged(Self(self).GetLocalRotation());
}

void Transform_INTERNAL_set_localRotation(VelmoEngine::Transform* self, VelmoEngine::Quaternion& value)
{
    // The transform normalises (a near-zero quaternion becomes the identity).
    Self(self).SetLocalRotation(ToNative(value));
}

void Transform_INTERNAL_get_localScale(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    value = ToManaged(Self(self).GetLocalScale());
}

void Transform_INTERNAL_set_localScale(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    Self(self).SetLocalScale(ToNative(value));
}

void Transform_INTERNAL_get_worldToLocalMatrix(VelmoEngine::Transform* self, VelmoEngine::Matrix4x4& value)
{
    value = ToManaged(Self(self).GetWorldToLocalMatrix());
}

void Transform_INTERNAL_get_localToWorldMatrix(VelmoEngine::Transform* self, VelmoEngine::Matrix4x4& value)
{
    value = ToManaged(Self(self).GetLocalToWorldMatrix());
}

void Transform_INTERNAL_get_lossyScale(VelmoEngine::Transform* self, VelmoEngine::Vector3& value)
{
    value = ToManaged(Self(self).GetLossyScale());
}

VelmoEngine::Transform* Transform_get_parentInternal(VelmoEngine::Transform* self)
{
    Transform* parent = Self(self).GetParent();
    return parent != nullptr ? WrapperOf(parent) : nullptr;
}

void Transform_set_parentInternal(VelmoEngine::Transform* self, VelmoEngine::Transform* value)
{
    Transform& transform = Self(self);
    transform.SetParent(ParentArgument(value), Transform::kWorldPositionStays);
}

void Transform_SetParent(VelmoEngine::Transform* self, VelmoEngine::Transform* parent,
                         bool worldPositionStays)
{
    Transform& transform = Self(self);
    transform.SetParent(ParentArgument(parent),
                        worldPositionStays ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

void Transform_INTERNAL_CALL_SetPositionAndRotation(VelmoEngine::Transform* self,
                                                    VelmoEngine::Vector3& position,
                                                    VelmoEngine::Quaternion& rotation)
{
    Self(self).SetPositionAndRotation(ToNative(position), ToNative(rotation));
}

void Transform_INTERNAL_CALL_RotateAroundInternal(VelmoEngine::Transform* self, VelmoEngine::Vector3& axis,
                                                  float angle)
{
    Self(self).RotateAround(ToNative(axis), angle);
}

void Transform_INTERNAL_CALL_LookAt(VelmoEngine::Transform* self, VelmoEngine::Vector3& worldPosition,
                                    VelmoEngine::Vector3& worldUp)
{
    Self(self).LookAt(ToNative(worldPosition), ToNative(worldUp));
}

void Transform_INTERNAL_CALL_TransformDirection(VelmoEngine::Transform* self, VelmoEngine::Vector3& value,
                                                VelmoEngine::Vector3& result)
{
    result = ToManaged(Self(self).TransformDirection(ToNative(value)));
}

void Transform_INTERNAL_CALL_InverseTransformDirection(VelmoEngine::Transform* self,
                                                       VelmoEngine::Vector3& value,
                                                       VelmoEngine::Vector3& result)
{
    result = ToManaged(Self(self).InverseTransformDirection(ToNative(value)));
}

void Transform_INTERNAL_CALL_TransformVector(VelmoEngine::Transform* self, VelmoEngine::Vector3& value,
                                             VelmoEngine::Vector3& result)
{
    result = ToManaged(Self(self).TransformVector(ToNative(value)));
}

void Transform_INTERNAL_CALL_InverseTransformVector(VelmoEngine::Transform* self, VelmoEngine::Vector3& value,
                                                    VelmoEngine::Vector3& result)
{
    result = ToManaged(Self(self).InverseTransformVector(ToNative(value)));
}

void Transform_INTERNAL_CALL_TransformPoint(VelmoEngine::Transform* self, VelmoEngine::Vector3& value,
                                            VelmoEngine::Vector3& result)
{
    result = ToManaged(Self(self).TransformPoint(ToNative(value)));
}

void Transform_INTERNAL_CALL_InverseTransformPoint(VelmoEngine::Transform* self, VelmoEngine::Vector3& value,
                                                   VelmoEngine::Vector3& result)
{
    result = ToManaged(Self(self).InverseTransformPoint(ToNative(value)));
}

VelmoEngine::Transform* Transform_get_root(VelmoEngine::Transform* self)
{
    return WrapperOf(Self(self).GetRoot());
}

int32_t Transform_get_childCount(VelmoEngine::Transform* self)
{
    return Self(self).GetChildCount();
}

void Transform_DetachChildren(VelmoEngine::Transform* self)
{
    Transform& transform = Self(self);
    // A refused reparent (an object being activated or destroyed) would otherwise repeat forever.
    while (transform.GetChildCount() > 0)
        if (!transform.GetChild(0)->SetParent(nullptr, Transform::kWorldPositionStays))
            break;
}

void Transform_SetAsFirstSibling(VelmoEngine::Transform* self)
{
    MoveAmongSiblings(Self(self), 0);
}

void Transform_SetAsLastSibling(VelmoEngine::Transform* self)
{
    MoveAmongSiblings(Self(self), INT_MAX);
}

void Transform_SetSiblingIndex(VelmoEngine::Transform* self, int32_t index)
{
    MoveAmongSiblings(Self(self), index);
}

int32_t Transform_GetSiblingIndex(VelmoEngine::Transform* self)
{
    return Self(self).GetSiblingIndex();
}

VelmoEngine::Transform* Transform_Find(VelmoEngine::Transform* self, Korlex::String* name)
{
    Transform& transform = Self(self);
    Transform* found = transform.Find(ScriptingStringToCoreString(name).c_str());
    return found != nullptr ? WrapperOf(found) : nullptr;
}

bool Transform_IsChildOf(VelmoEngine::Transform* self, VelmoEngine::Transform* parent)
{
    Transform& transform = Self(self);
    return transform.IsChildOf(&UnwrapScriptingObject<Transform>(parent));
}

bool Transform_get_hasChanged(VelmoEngine::Transform* self)
{
    return Self(self).GetHasChanged();
}

void Transform_set_hasChanged(VelmoEngine::Transform* self, bool value)
{
    Self(self).SetHasChanged(value);
}

VelmoEngine::Transform* Transform_GetChild(VelmoEngine::Transform* self, int32_t index)
{
    Transform& transform = Self(self);
    if (index < 0 || index >= transform.GetChildCount())
        RaiseVelmoException("Transform child out of bounds");
    return WrapperOf(transform.GetChild(index));
}

int32_t Transform_get_hierarchyCapacity(VelmoEngine::Transform* self)
{
    return Self(self).GetHierarchyCapacity();
}

void Transform_set_hierarchyCapacity(VelmoEngine::Transform* self, int32_t value)
{
    Transform& transform = Self(self);
    const int count = transform.GetHierarchyCount();
    if (value < count)
    {
        WarningString(
            FormatString("Changing desired transform hierarchy capacity (%i) to the current transform "
                         "count (%i)",
                         value, count)
                .c_str());
        value = count;
    }
    transform.SetHierarchyCapacity(static_cast<uint32_t>(value));
}

int32_t Transform_get_hierarchyCount(VelmoEngine::Transform* self)
{
    return Self(self).GetHierarchyCount();
}
} // namespace VelmoEngineBindings
