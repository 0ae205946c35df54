#pragma once
// A sprite as the built-in resources name it before the sprite area exists: the class with its ClassID,
// storing its name only. The sprite area replaces it.
#include "Runtime/BaseClasses/NamedObject.h"

class Sprite : public NamedObject
{
    VELMO_DECLARE_OBJECT(Sprite, NamedObject)
  public:
    Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
