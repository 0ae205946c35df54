#pragma once
// A reference to an engine object as scripts hold it. Its test against null follows the engine's rule:
// a reference to a wrapper whose engine object was destroyed compares equal to null, exactly as a null
// reference does. Every test of an engine-object reference goes through this type (or
// VelmoEngine::Object::CompareBaseObjects); bare pointer tests would see a destroyed object as alive.
// References of System.Object or interface type compare by identity and do not use it.
#include <cstddef>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Exception.h"

namespace VelmoEngine
{
template <class T> class ObjectRef
{
  public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* pointer)
        : m_Pointer(pointer)
    {
    }

    // The managed object itself, dead or alive; a null reference raises System.NullReferenceException.
    T* operator->() const
    {
        if (m_Pointer == nullptr)
            Korlex::RaiseNullReference();
        return m_Pointer;
    }
    T* Get() const { return m_Pointer; }

    // Alive: not null and its engine object not destroyed.
    explicit operator bool() const { return Object::IsNativeObjectAlive(m_Pointer); }
    friend bool operator==(const ObjectRef& a, std::nullptr_t) { return !Object::IsNativeObjectAlive(a.m_Pointer); }
    template <class U> friend bool operator==(const ObjectRef& a, const ObjectRef<U>& b)
    {
        return Object::CompareBaseObjects(a.m_Pointer, b.Get());
    }

  private:
    T* m_Pointer = nullptr;
};
} // namespace VelmoEngine
