#pragma once
// The abstract base of game objects, components and named assets. It adds no fields and no behaviour
// of its own.
#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    VELMO_DECLARE_OBJECT(EditorExtension, Object)
  public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    ~EditorExtension() override {}
};
