#include "Runtime/Transform/RectTransformPropertyBinding.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/RectTransform.h"

namespace RectTransformPropertyBindingInternals
{
using UI::RectTransform;

Vector2f ReadAnchoredPosition(RectTransform& rect)
{
    return rect.GetAnchoredPosition();
}
Vector2f ReadAnchorMin(RectTransform& rect)
{
    return rect.GetAnchorMin();
}
Vector2f ReadAnchorMax(RectTransform& rect)
{
    return rect.GetAnchorMax();
}
Vector2f ReadSizeDelta(RectTransform& rect)
{
    return rect.GetSizeDelta();
}
Vector2f ReadPivot(RectTransform& rect)
{
    return rect.GetPivot();
}

// One component of a layout value: read through Read, written through Write with the other component
// as Read gives it. A write that changed the value asks for driven properties to be reapplied.
template <Vector2f (*Read)(RectTransform&), bool (RectTransform::*Write)(const Vector2f&), int Axis>
float GetRectLayoutComponent(Object* target, const BoundProperty&)
{
    RectTransform* rect = ObjectDynamicCast<RectTransform>(target);
    return rect != nullptr ? Read(*rect)[Axis] : 0.0f;
}

template <Vector2f (*Read)(RectTransform&), bool (RectTransform::*Write)(const Vector2f&), int Axis>
void SetRectLayoutComponent(Object* target, const BoundProperty&, float value)
{
    RectTransform* rect = ObjectDynamicCast<RectTransform>(target);
    if (rect == nullptr)
        return;
    Vector2f written = Read(*rect);
    written[Axis] = value;
    if ((rect->*Write)(written))
        rect->SendReapplyDrivenProperties();
}

float GetRectLocalZ(Object* target, const BoundProperty&)
{
    RectTransform* rect = ObjectDynamicCast<RectTransform>(target);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

// A new z is stored as a plain local position change; the awake with mode 16 then announces the size
// and asks for driven properties to be reapplied.
void SetRectLocalZ(Object* target, const BoundProperty&, float value)
{
    RectTransform* rect = ObjectDynamicCast<RectTransform>(target);
    if (rect == nullptr)
        return;
    Vector3f position = rect->GetLocalPosition();
    if (position.z == value)
        return;
    position.z = value;
    rect->SetLocalPosition(position);
    rect->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
}

struct RectLayoutProperty
{
    const char* name;
    GenericPropertyGetter getter;
    GenericPropertySetter setter;
};

#define VELMO_RECT_LAYOUT_PROPERTY(name, read, write, axis)                                                  \
    RectLayoutProperty                                                                                           \
    {                                                                                                        \
        name, &GetRectLayoutComponent<read, &RectTransform::write, axis>,                                        \
            &SetRectLayoutComponent<read, &RectTransform::write, axis>                                           \
    }

const RectLayoutProperty kRectTransformProperties[] = {
    {"m_LocalPosition.z", &GetRectLocalZ, &SetRectLocalZ},
    VELMO_RECT_LAYOUT_PROPERTY("m_AnchoredPosition.x", ReadAnchoredPosition, SetAnchoredPosition, 0),
    VELMO_RECT_LAYOUT_PROPERTY("m_AnchoredPosition.y", ReadAnchoredPosition, SetAnchoredPosition, 1),
    VELMO_RECT_LAYOUT_PROPERTY("m_AnchorMin.x", ReadAnchorMin, SetAnchorMin, 0),
    VELMO_RECT_LAYOUT_PROPERTY("m_AnchorMin.y", ReadAnchorMin, SetAnchorMin, 1),
    VELMO_RECT_LAYOUT_PROPERTY("m_AnchorMax.x", ReadAnchorMax, SetAnchorMax, 0),
    VELMO_RECT_LAYOUT_PROPERTY("m_AnchorMax.y", ReadAnchorMax, SetAnchorMax, 1),
    VELMO_RECT_LAYOUT_PROPERTY("m_SizeDelta.x", ReadSizeDelta, SetSizeDelta, 0),
    VELMO_RECT_LAYOUT_PROPERTY("m_SizeDelta.y", ReadSizeDelta, SetSizeDelta, 1),
    VELMO_RECT_LAYOUT_PROPERTY("m_Pivot.x", ReadPivot, SetPivot, 0),
    VELMO_RECT_LAYOUT_PROPERTY("m_Pivot.y", ReadPivot, SetPivot, 1),
};

#undef VELMO_RECT_LAYOUT_PROPERTY
} // namespace RectTransformPropertyBindingInternals

namespace UI
{
using namespace RectTransformPropertyBindingInternals;

RectTransformPropertyBinding* RectTransformPropertyBinding::Create()
{
    return VELMO_NEW(RectTransformPropertyBinding, kMemAnimation)();
}

void RectTransformPropertyBinding::Destroy(RectTransformPropertyBinding* binding)
{
    VELMO_DELETE(binding, kMemAnimation);
}

RectTransformPropertyBinding::RectTransformPropertyBinding() : m_Properties(GenericPropertyBinding::Create())
{
    const RuntimeTypeRecord* floatType =
        HasTypeRegistry() ? GetTypeRegistry().FindTypeByName("float") : nullptr;
    for (const RectLayoutProperty& property : kRectTransformProperties)
        m_Properties->Register(property.name, floatType, property.getter, property.setter);
}

RectTransformPropertyBinding::~RectTransformPropertyBinding()
{
    GenericPropertyBinding::Destroy(m_Properties);
}

float RectTransformPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    return m_Properties->GetFloatValue(bound);
}

void RectTransformPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    m_Properties->SetFloatValue(bound, value);
}

int RectTransformPropertyBinding::GetObjectValue(const BoundProperty& bound) const
{
    return m_Properties->GetObjectValue(bound);
}

bool RectTransformPropertyBinding::ResolveAttribute(const core::string& attribute,
                                                    bool isObjectReferenceCurve, CurveBinding& binding) const
{
    return m_Properties->ResolveAttribute(attribute, isObjectReferenceCurve, binding);
}

const RuntimeTypeRecord* RectTransformPropertyBinding::BindToTarget(Object* target,
                                                                    const CurveBinding& binding,
                                                                    BoundProperty& bound) const
{
    return m_Properties->BindToTarget(target, binding, bound);
}

core::string RectTransformPropertyBinding::PropertyPathToAttribute(Object*, const char*) const
{
    return core::string();
}

core::string RectTransformPropertyBinding::BoundPropertyToPropertyPath(const BoundProperty&) const
{
    return core::string();
}
} // namespace UI
