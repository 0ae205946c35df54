#pragma once
// A reference to an engine object as scripts hold it. Its test against null follows the engine's rule:
// a reference to a wrapper whose engine object was destroyed compares equal to null, exactly as a null
// reference does. Every test of an engine-object reference goes through this type (or
// VelmoEngine::Object::CompareBaseObjects); bare pointer tests would see a destroyed object as alive.
// References of System.Object or interface type compare by identity and do not use it.
#include <cstddef>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Ref.h"

namespace VelmoEngine
{
// Dereferencing is Korlex::Ref's: the managed object itself, dead or alive; a null reference raises
// System.NullReferenceException.
template <class T> class ObjectRef : public Korlex::Ref<T>
{
  public:
    using Korlex::Ref<T>::Ref;

    // Alive: not null and its engine object not destroyed.
    explicit operator bool() const { return Object::IsNativeObjectAlive(this->Get()); }
    friend bool operator==(const ObjectRef& a, std::nullptr_t)
    {
        return !Object::IsNativeObjectAlive(a.Get());
    }
    template <class U> friend bool operator==(const ObjectRef& a, const ObjectRef<U>& b)
    {
        return Object::CompareBaseObjects(a.Get(), b.Get());
    }
};
} // namespace VelmoEngine
