#pragma once
// The engine-side record of a managed VelmoEngine.RectOffset (four insets, left, right, top, bottom) and its
// stored form: a "RectOffset" node of four "int" children m_Left, m_Right, m_Top, m_Bottom.
#include <cstdint>
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

namespace Korlex
{
class Object;
}

struct ScriptRectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

template <> struct SerializeTraits<ScriptRectOffset>
{
    static const char* GetTypeString(const ScriptRectOffset*) { return "RectOffset"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 16;
    static constexpr bool kIsMemcpyable = true;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction> static void Transfer(ScriptRectOffset& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.left, "m_Left");
        transfer.Transfer(data.right, "m_Right");
        transfer.Transfer(data.top, "m_Top");
        transfer.Transfer(data.bottom, "m_Bottom");
    }
};

// The record slot of a managed RectOffset (its first field); the object must not be null.
ScriptRectOffset*& ScriptRectOffsetSlot(Korlex::Object* rectOffset);
// The managed object's insets (zeros for a null object or record).
ScriptRectOffset GetScriptRectOffset(Korlex::Object* rectOffset);
// Writes the insets into the managed object, made (with its record) when it is null; the object written.
Korlex::Object* StoreScriptRectOffset(Korlex::Object* rectOffset, const ScriptRectOffset& value);
