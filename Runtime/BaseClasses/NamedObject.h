#pragma once
// The base of every engine object that carries its own name: meshes, textures, materials, clips,
// shaders and the other assets. (Game objects keep their name themselves.)
//
// The name is an interned string: a shared common string or a counted copy made with the object's
// own memory label. A new object's name is empty.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Misc/InternedString.h"

class NamedObject : public EditorExtension
{
    VELMO_DECLARE_OBJECT(NamedObject, EditorExtension)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~NamedObject() override {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Equal text (byte comparison) changes nothing; other text replaces the name, copied with the
    // object's memory label. Null counts as the empty name.
    void SetName(const char* name) override;

  private:
    // Serialized as "m_Name" after the Object fields.
    InternedString m_Name;
};
