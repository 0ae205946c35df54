#pragma once
// A custom animation binding for classes whose animatable float properties need no binding class of
// their own: each property is registered by name with a getter and a setter, and curves whose attribute
// is that name bind to it.
//
//     GenericPropertyBinding* binding = GenericPropertyBinding::Create();
//     binding->Register("m_Intensity", floatType, &GetLightIntensity, &SetLightIntensity);
//     animation->RegisterBinding(TypeOf<Light>(), kLightBindingIndex, binding);
//
// A property is known by the CRC-32 of its name's bytes, the same hash the animation module gives curve
// attributes, so names match byte for byte (letter case included). A binding holds at most 16
// properties; registration is append-only and lookups take the first equal hash.
#include <cstdint>
#include "Runtime/BaseClasses/IAnimationBinding.h"

// (target object, bound property) -> value.
typedef float (*GenericPropertyGetter)(Object* target, const BoundProperty& bound);
// (target object, bound property, value).
typedef void (*GenericPropertySetter)(Object* target, const BoundProperty& bound, float value);

class GenericPropertyBinding : public IAnimationBinding
{
  public:
    static constexpr uint32_t kMaxProperties = 16;

    // Allocated with the Animation label, 16-byte aligned; freed with Destroy.
    static GenericPropertyBinding* Create();
    static void Destroy(GenericPropertyBinding* binding);

    // Appends a property: the hash of its name, its functions and the type record of its value (float,
    // or bool for a flag animated as a float). A seventeenth property is refused with an error.
    bool Register(const char* name, const RuntimeTypeRecord* type, GenericPropertyGetter getter,
                  GenericPropertySetter setter);

    uint32_t GetCount() const { return count; }
    // The index of the first property with this name hash, or -1.
    int FindProperty(uint32_t hash) const;
    static uint32_t HashPropertyName(const char* name);

    // IAnimationBinding. The bound property's index selects the functions, called with its target object.
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    // Object-reference curves never bind: refused here, and nothing to read or write for them.
    bool ResolveAttribute(const core::string& attribute, bool isObjectReferenceCurve,
                          CurveBinding& binding) const override;
    const RuntimeTypeRecord* BindToTarget(Object* target, const CurveBinding& binding,
                                          BoundProperty& bound) const override;

  private:
    uint32_t hashes[kMaxProperties] = {};
    GenericPropertyGetter getters[kMaxProperties] = {};
    GenericPropertySetter setters[kMaxProperties] = {};
    const RuntimeTypeRecord* types[kMaxProperties] = {};
    uint32_t count = 0;
};
