#pragma once
// An asset that carries a block of text or raw bytes from the player data or an asset bundle (scripts'
// packages, data tables): any byte values, zero bytes included; its length is the string's size.
// Scripts read it as text (up to the first zero byte) or as bytes (all of them).
//
// Stored form, after the named-object part: "m_Script" of type "string" (an int32 byte count, the bytes,
// padding to a multiple of 4).
#include <cstddef>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"

class TextAsset : public NamedObject
{
    VELMO_DECLARE_OBJECT(TextAsset, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);
    ~TextAsset() override;

    const char* GetBytes() const { return m_Script.c_str(); }
    size_t GetSize() const { return m_Script.size(); }
    const core::string& GetScript() const { return m_Script; }
    void SetScript(const char* bytes, size_t size) { m_Script.assign(bytes, size); }

  private:
    core::string m_Script;
};
