#pragma once
// The corlib's generic list (System.Collections.Generic.List`1) as far as stored script fields use it: the
// items array at offset 16, the count at 24 and the version at 28. A list class is made at run time for
// each element class (like the array classes) and named "List`1" in the corlib image.
#include <cstdint>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class List : public Object
{
  public:
    // The backing array (its length is the capacity) and the number of items in use.
    Array* items;
    int32_t size;
    int32_t version;
};

// The list class of that element class (made once, then cached); its generic definition is
// ListDefinitionClass() and its one generic argument the element class.
Class* ListClassOf(Class* elementClass);
Class* ListDefinitionClass();
// A new empty list of the list class (its items array empty, not null).
List* NewList(Class* listClass);
} // namespace Korlex
