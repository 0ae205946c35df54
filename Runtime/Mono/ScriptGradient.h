#pragma once
// The engine-side gradient of a managed VelmoEngine.Gradient and the stored form of gradients held by
// script fields: a "Gradient" node (version 2) of "key0" to "key7" (colours), "ctime0" to "ctime7" and
// "atime0" to "atime7" (16-bit times), "m_Mode", "m_NumColorKeys" and "m_NumAlphaKeys", then aligned.
#include <cstdint>
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

namespace Korlex
{
class Object;
}

// A gradient as a script field stores it: starts opaque white.
struct ScriptGradientValue
{
    Gradient gradient;
};

template <> struct SerializeTraits<ScriptGradientValue>
{
    static const char* GetTypeString(const ScriptGradientValue*) { return "Gradient"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 8 * 16 + 2 * 8 * 2 + 4 + 2;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = true;
    template <class TransferFunction>
    static void Transfer(ScriptGradientValue& data, TransferFunction& transfer)
    {
        static const char* const kKeyNames[] = {"key0", "key1", "key2", "key3",
                                                "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                      "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[] = {"atime0", "atime1", "atime2", "atime3",
                                                      "atime4", "atime5", "atime6", "atime7"};
        Gradient& gradient = data.gradient;
        transfer.SetVersion(2);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.GetKey(i), kKeyNames[i], kHideInEditorMask);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.GetColorTime(i), kColorTimeNames[i], kHideInEditorMask);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.GetAlphaTime(i), kAlphaTimeNames[i], kHideInEditorMask);
        int32_t mode = gradient.GetMode();
        uint8_t colorKeys = static_cast<uint8_t>(gradient.GetNumColorKeys());
        uint8_t alphaKeys = static_cast<uint8_t>(gradient.GetNumAlphaKeys());
        transfer.Transfer(mode, "m_Mode", kHideInEditorMask);
        transfer.Transfer(colorKeys, "m_NumColorKeys", kHideInEditorMask);
        transfer.Transfer(alphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // Stored counts are outside data: more than eight keys are cut, fewer than two completed.
            gradient.SetMode(mode);
            gradient.SetNumColorKeysRaw(colorKeys);
            gradient.SetNumAlphaKeysRaw(alphaKeys);
            gradient.ValidateColorKeys();
            gradient.ValidateAlphaKeys();
        }
    }
};

// The gradient slot of a managed Gradient (its first field); the object must not be null.
Gradient*& ScriptGradientSlot(Korlex::Object* managedGradient);
// Copies the managed gradient (a null object or gradient leaves out as it is).
void GetScriptGradient(Korlex::Object* managedGradient, Gradient& out);
// Copies the gradient into the managed gradient, made (with its engine gradient) when it is null; the
// object written.
Korlex::Object* StoreScriptGradient(Korlex::Object* managedGradient, const Gradient& gradient);
