#pragma once
// What the change dispatch and the hierarchy-change dispatch share about systems whose interest follows
// component types: a map from runtime type index to the systems interested in components of that type.
// The change dispatch keeps 64-bit masks, the hierarchy-change dispatch 32-bit ones.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"

namespace TransformTypeInterest
{
// ORs the system bit into the entries of the type and of each of its concrete subclasses.
template <class Mask> void AddSystem(IntKeyHashMap<Mask>& typeSystems, const RuntimeTypeRecord* type, Mask bit)
{
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    GetTypeRegistry().FindAllDerivedClasses(type, types, true);
    for (const RuntimeTypeRecord* each : types)
        *typeSystems.Insert(static_cast<int32_t>(each->runtimeTypeIndex), Mask(0)).first |= bit;
}

template <class Mask> void RemoveSystem(IntKeyHashMap<Mask>& typeSystems, Mask bit)
{
    typeSystems.ForEach([bit](int32_t, Mask& systems) { systems &= ~bit; });
}

template <class Mask> Mask SystemsOfType(const IntKeyHashMap<Mask>& typeSystems, uint32_t runtimeTypeIndex)
{
    const Mask* found = typeSystems.Find(static_cast<int32_t>(runtimeTypeIndex));
    return found != nullptr ? *found : Mask(0);
}

// The type-driven systems interested in a transform: those of its own type and those of the types of
// the other components on its game object (further transform components do not count).
template <class Mask> Mask SystemsOfTransform(const IntKeyHashMap<Mask>& typeSystems, const Transform& transform)
{
    if (typeSystems.IsEmpty())
        return 0;
    Mask systems = SystemsOfType(typeSystems, transform.GetType()->runtimeTypeIndex);
    const GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return systems;
    const RuntimeTypeRecord* transformType = TypeOf<Transform>();
    const int count = gameObject->GetComponentCount();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t typeIndex = gameObject->GetComponentTypeIndexAtIndex(i);
        if (!IsDerivedFrom(typeIndex, transformType))
            systems |= SystemsOfType(typeSystems, typeIndex);
    }
    return systems;
}
} // namespace TransformTypeInterest
