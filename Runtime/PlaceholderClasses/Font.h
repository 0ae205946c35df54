#pragma once
// A font as the built-in resources name it (the default font) before the text-rendering area exists: the
// class with its ClassID, storing its name only. The text-rendering area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

namespace TextRendering
{
class Font : public NamedObject
{
    VELMO_DECLARE_OBJECT(Font, NamedObject)
  public:
    Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
} // namespace TextRendering
