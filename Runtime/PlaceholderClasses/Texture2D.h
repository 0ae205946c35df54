#pragma once
// A two-dimensional texture as the built-in resources name it before the texture area exists: the class
// with its ClassID, storing its name only. The texture area replaces it.
#include "Runtime/PlaceholderClasses/Texture.h"

class Texture2D : public Texture
{
    VELMO_DECLARE_OBJECT(Texture2D, Texture)
  public:
    Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}
};
