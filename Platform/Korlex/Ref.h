#pragma once
// The checks that managed code got from its language and C++ does not give: a dereference of null, a cast
// to a class the object is not of, an integer division by zero. Each raises the managed exception instead
// of crashing, so that a script's mistake reaches its caller as an exception.
#include <cstddef>
#include <cstdint>
#include <limits>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
// A managed reference whose dereference raises System.NullReferenceException when it is null.
template <class T> class Ref
{
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* pointer)
        : m_Pointer(pointer)
    {
    }

    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    T* Get() const { return m_Pointer; }
    explicit operator bool() const { return m_Pointer != nullptr; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.m_Pointer == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.m_Pointer == b.m_Pointer; }

  private:
    T* Checked() const
    {
        if (m_Pointer == nullptr) [[unlikely]]
            RaiseNullReference();
        return m_Pointer;
    }

    T* m_Pointer = nullptr;
};

// The pointer itself, or System.NullReferenceException when it is null.
template <class T> T* CheckNull(T* pointer)
{
    if (pointer == nullptr) [[unlikely]]
        RaiseNullReference();
    return pointer;
}

// The "as" test: the object as a T, or null when it is null or of another class.
template <class T> T* As(Object* object)
{
    return IsInstanceOf(object, T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

// The cast: null stays null; an object of another class raises System.InvalidCastException
// ("Unable to cast object of type 'X' to type 'Y'.").
template <class T> T* Cast(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (!IsInstanceOf(object, T::StaticClass()))
        RaiseInvalidCast(object->GetClass(), T::StaticClass());
    return static_cast<T*>(object);
}

// The same for a class known only at run time.
inline Object* CastTo(Object* object, const Class* klass)
{
    if (object != nullptr && !IsInstanceOf(object, klass))
        RaiseInvalidCast(object->GetClass(), klass);
    return object;
}

// Integer division and remainder with the managed semantics: a zero divisor raises
// System.DivideByZeroException, the one quotient that does not fit raises System.OverflowException.
template <class I> I Div(I dividend, I divisor)
{
    if (divisor == 0)
        RaiseDivideByZero();
    if constexpr (std::numeric_limits<I>::is_signed)
    {
        if (divisor == -1 && dividend == std::numeric_limits<I>::min())
            RaiseOverflow();
    }
    return dividend / divisor;
}

template <class I> I Rem(I dividend, I divisor)
{
    if (divisor == 0)
        RaiseDivideByZero();
    if constexpr (std::numeric_limits<I>::is_signed)
    {
        if (divisor == -1)
            return 0;
    }
    return dividend % divisor;
}
} // namespace Korlex
