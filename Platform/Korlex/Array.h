#pragma once
// Managed one-dimensional arrays with a run-time element class. Header: the object header, an unused
// bounds pointer at offset 16 and the pointer-sized length at offset 24; element i lies at
// 32 + i * element size with no gaps. Arrays of references (or of values holding references) are scanned
// by the collector; other arrays live in atomic memory.
#include <cstddef>
#include <cstdint>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Array : public Object
{
  public:
    static Class* StaticClass();

    int32_t GetLength() const { return static_cast<int32_t>(m_Length); }
    Class* GetElementClass() const { return GetClass()->elementClass; }
    int32_t GetElementSize() const;
    // Element i's address; no bounds check.
    void* ElementAddress(int32_t index, int32_t elementSize)
    {
        return reinterpret_cast<char*>(this) + kArrayDataOffset + static_cast<size_t>(index) * elementSize;
    }
    template <class T> T* Data() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kArrayDataOffset); }

    static constexpr size_t kArrayDataOffset = 32;

  private:
    friend Array* NewArray(Class* elementClass, int64_t length);
    friend struct ArrayLayout;
    void* m_Bounds;
    uint64_t m_Length;
};

// The array class of that element class and rank (made once, then cached).
Class* ArrayClassOf(Class* elementClass, uint32_t rank = 1);

// A new array with every element zero. A length below 0 or above 2,147,483,647 raises
// System.OverflowException "Arithmetic operation resulted in an overflow.".
Array* NewArray(Class* elementClass, int64_t length);

// Checked access for managed code: an index outside 0..length-1 raises System.IndexOutOfRangeException; a
// null array raises System.NullReferenceException.
void* CheckedElementAddress(Array* array, int64_t index);
Object* GetReference(Array* array, int64_t index);
// Also checks that the value may be stored in the array (System.ArrayTypeMismatchException otherwise).
void SetReference(Array* array, int64_t index, Object* value);

// Typed checked access for value elements.
template <class T> T& At(Array* array, int64_t index)
{
    return *static_cast<T*>(CheckedElementAddress(array, index));
}
} // namespace Korlex
