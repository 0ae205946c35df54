#pragma once
// Delegates (System.Delegate, System.MulticastDelegate): a target object and a method, or an invocation
// list of such single delegates in combination order.
#include <cstdint>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Array;

class Delegate : public Object
{
  public:
    static Class* StaticClass();

    // For a combined delegate: the target and method of the last delegate of its list.
    Object* GetTarget() const { return m_Target; }
    const MethodInfo* GetMethod() const { return m_Method; }
    // Null for a single delegate.
    Array* GetInvocationList() const { return m_InvocationList; }

  private:
    friend Delegate* CreateDelegate(Class* delegateClass, Object* target, const MethodInfo* method);
    friend Delegate* MakeCombined(Class* delegateClass, Delegate* const* items, int32_t count);
    Object* m_Target;
    const MethodInfo* m_Method;
    Array* m_InvocationList;
};

// A single delegate of the class (derived from System.MulticastDelegate). Null method raises
// System.ArgumentNullException; an instance method with a null target raises System.ArgumentException.
Delegate* CreateDelegate(Class* delegateClass, Object* target, const MethodInfo* method);

// Delegate.Combine: null operands give the other one; otherwise a delegate whose list is a's list followed
// by b's. Delegates of different classes raise System.ArgumentException.
Delegate* Combine(Delegate* a, Delegate* b);
// Delegate.Remove: removes the last occurrence of value's whole list, as a contiguous run, from source's
// list. Nothing found gives source; an empty rest gives null, a rest of one its single delegate.
Delegate* Remove(Delegate* source, Delegate* value);
// Equal when of the same class and with equal lists (same target object and method, entry by entry).
bool DelegateEquals(const Delegate* a, const Delegate* b);

int32_t GetInvocationCount(const Delegate* d);
Delegate* GetInvocationEntry(const Delegate* d, int32_t index);

// Calls every delegate of the list in order with the same arguments and returns the last result; an
// exception stops the rest and passes to the caller. Null raises System.NullReferenceException.
Object* InvokeDelegate(Delegate* d, void* const* args);
} // namespace Korlex
