#pragma once
// Whole-object helpers over the transfer kinds: the type tree of an object, and copying an object's
// serialized data into another object of the same class.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class Object;
class TypeTree;

// The object's type tree: a root "Base" typed with the class name, the fields below it (with their byte
// offsets in the object).
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags = 0);

// The object's streamed write into bytes (replacing them); false when the sink refused.
bool WriteObjectToBytes(Object& object, dynamic_array<uint8_t>& bytes, uint32_t flags = 0);

// Writes the source through its streamed write into a temporary image and reads that into the
// destination, which must be of exactly the same class; references travel as instance ids. The
// destination is then woken with AwakeFromLoad(0). False when the classes differ (nothing is copied) or
// when the read did not end where the write did (the destination is then not woken).
bool CopySerialized(Object& source, Object& destination);
