#pragma once
// The interface through which animation curves reach properties that need code to read or write them
// (custom bindings), with the two records it works on. The animation module keeps a table of these
// bindings by custom binding index; engine classes below it implement the interface and register an
// instance for their class.
//
// A curve names its property by attribute: CurveBinding::attribute holds the CRC-32 of the attribute
// name (for example "m_Pivot.y"). ResolveAttribute tells whether this binding handles the attribute;
// BindToTarget turns the curve into a BoundProperty against one target object; the value is then read
// and written through the bound property.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class Object;
struct RuntimeTypeRecord;

// What the animation module knows about one curve before it is bound to a target.
struct CurveBinding
{
    // CRC-32 of the transform path.
    uint32_t pathHash = 0;
    // CRC-32 of the attribute name, or an index of the binding's own after ResolveAttribute.
    uint32_t attribute = 0;
    // Instance id of the script asset for script fields.
    int32_t script = 0;
    // Persistent class id of the target class.
    int32_t typeID = 0;
    // The custom binding index (0 for none).
    uint8_t customType = 0;
    bool isObjectReferenceCurve = false;
    bool isEnumeration = false;
};

class IAnimationBinding;

// A curve bound to one target. For a custom binding, targetPointer holds whatever the binding chose to
// find the value again (an index, for instance: see GetBoundIndex).
struct BoundProperty
{
    void* targetPointer = nullptr;
    int32_t bindKind = 0;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;

    uintptr_t GetBoundIndex() const { return reinterpret_cast<uintptr_t>(targetPointer); }
    void SetBoundIndex(uintptr_t index) { targetPointer = reinterpret_cast<void*>(index); }
};

class IAnimationBinding
{
  public:
    virtual ~IAnimationBinding() {}

    // The operations in the order the animation module calls them through.
    virtual float GetFloatValue(const BoundProperty& bound) const = 0;
    virtual void SetFloatValue(const BoundProperty& bound, float value) const = 0;
    virtual void SetObjectValue(const BoundProperty& bound, int instanceID) const {}
    virtual int GetObjectValue(const BoundProperty& bound) const { return 0; }
    // True when this binding handles the attribute; it may rewrite binding.attribute.
    virtual bool ResolveAttribute(const core::string& attribute, bool isObjectReferenceCurve,
                                  CurveBinding& binding) const = 0;
    // The value's type record, or null when the curve does not bind to the target.
    virtual const RuntimeTypeRecord* BindToTarget(Object* target, const CurveBinding& binding,
                                                  BoundProperty& bound) const = 0;
    // Name conversions between serialized property paths and curve attributes; empty where they do not
    // apply.
    virtual core::string PropertyPathToAttribute(Object* target, const char* propertyPath) const
    {
        return core::string();
    }
    virtual core::string BoundPropertyToPropertyPath(const BoundProperty& bound) const
    {
        return core::string();
    }
};
