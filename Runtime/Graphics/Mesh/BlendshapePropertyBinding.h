#pragma once
// Animation curves on the blend-shape weights of skinned mesh renderers: attributes "blendShape.<channel
// name>" (the attribute is the CRC-32 of the name, the channel's nameHash), bound to the channel's index
// in the renderer's mesh, read and written through the renderer. The renderer is reached through a
// services record that the skinned mesh renderer fills (null members: no renderer support).
#include <cstdint>
#include "Runtime/BaseClasses/IAnimationBinding.h"

class Mesh;

struct BlendshapeRendererServices
{
    // Whether the object is a skinned mesh renderer (or derives from one).
    bool (*isRenderer)(Object* object) = nullptr;
    Mesh* (*getMesh)(Object* renderer) = nullptr;
    // The renderer's weight getter and setter (0 / a logged error for indices out of range).
    float (*getWeight)(Object* renderer, int index) = nullptr;
    void (*setWeight)(Object* renderer, int index, float value) = nullptr;
};
void SetBlendshapeRendererServices(const BlendshapeRendererServices& services);

// The custom binding number of blend-shape weights.
inline constexpr int kBlendshapeCustomBinding = 20;

class BlendshapePropertyBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    bool ResolveAttribute(const core::string& attribute, bool isObjectReferenceCurve, CurveBinding& binding) const override;
    const RuntimeTypeRecord* BindToTarget(Object* target, const CurveBinding& binding, BoundProperty& bound) const override;
    core::string PropertyPathToAttribute(Object* target, const char* propertyPath) const override;
    core::string BoundPropertyToPropertyPath(const BoundProperty& bound) const override;
};

// Created while the skinned mesh renderer class is initialised, when the animation module is present;
// null otherwise.
void RegisterBlendshapeBinding();
void UnregisterBlendshapeBinding();
BlendshapePropertyBinding* GetBlendshapeBinding();
