#pragma once
// The animatable properties of rect transforms: the local z, the anchored position, the anchors, the
// size delta and the pivot, one float per component. A generic property binding holds the eleven
// properties; this class answers the animation module's binding interface through it. Writes go through
// the rect transform's setters, so animated layout values update the rectangles like any other change.
#include "Runtime/BaseClasses/IAnimationBinding.h"

class GenericPropertyBinding;

namespace UI
{
class RectTransformPropertyBinding : public IAnimationBinding
{
  public:
    // Allocated with the Animation label; freed with Destroy.
    static RectTransformPropertyBinding* Create();
    static void Destroy(RectTransformPropertyBinding* binding);

    RectTransformPropertyBinding();
    ~RectTransformPropertyBinding() override;
    RectTransformPropertyBinding(const RectTransformPropertyBinding&) = delete;
    RectTransformPropertyBinding& operator=(const RectTransformPropertyBinding&) = delete;

    const GenericPropertyBinding& GetGenericBinding() const { return *m_Properties; }

    // Reads, writes, object reads, attribute resolution and binding go to the generic binding; object
    // writes do nothing; the name conversions answer the empty string.
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetObjectValue(const BoundProperty& bound, int instanceID) const override {}
    int GetObjectValue(const BoundProperty& bound) const override;
    bool ResolveAttribute(const core::string& attribute, bool isObjectReferenceCurve,
                          CurveBinding& binding) const override;
    const RuntimeTypeRecord* BindToTarget(Object* target, const CurveBinding& binding,
                                          BoundProperty& bound) const override;
    core::string PropertyPathToAttribute(Object* target, const char* propertyPath) const override;
    core::string BoundPropertyToPropertyPath(const BoundProperty& bound) const override;

  private:
    GenericPropertyBinding* m_Properties;
};
} // namespace UI
