// Native bodies of VelmoEngine.Gradient: an engine gradient owned through the managed object's first field.
#include <algorithm>
#include <cstring>
#include <vector>
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/Mono/ScriptGradient.h"
#include "Runtime/Mono/ScriptNativeRecord.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"

static_assert(sizeof(VelmoEngine::GradientColorKey) == sizeof(GradientColorKey) &&
                  sizeof(VelmoEngine::GradientAlphaKey) == sizeof(GradientAlphaKey),
              "managed and engine gradient keys share their layouts");

Gradient*& ScriptGradientSlot(Korlex::Object* managedGradient)
{
    return ScriptNativeRecordSlot<Gradient>(managedGradient, VelmoEngine::Gradient::StaticClass());
}

void GetScriptGradient(Korlex::Object* managedGradient, Gradient& out)
{
    const Gradient* gradient = managedGradient != nullptr ? ScriptGradientSlot(managedGradient) : nullptr;
    if (gradient != nullptr)
        out = *gradient;
}

Korlex::Object* StoreScriptGradient(Korlex::Object* managedGradient, const Gradient& gradient)
{
    if (managedGradient == nullptr)
    {
        auto* made =
            static_cast<VelmoEngine::Gradient*>(ScriptingObjectNew(VelmoEngine::Gradient::StaticClass()));
        if (made == nullptr)
            return nullptr;
        made->ctor();
        managedGradient = made;
    }
    if (Gradient* target = ScriptGradientSlot(managedGradient))
        *target = gradient;
    return managedGradient;
}

namespace
{
Gradient& GradientOf(VelmoEngine::Gradient* self)
{
    return ScriptNativeRecord<Gradient>(self, VelmoEngine::Gradient::StaticClass());
}

// The keys of a managed array (none for null), as the engine's key records.
template <class Key> std::vector<Key> KeysOf(Korlex::Array* keys)
{
    std::vector<Key> result(keys != nullptr ? static_cast<size_t>(ScriptingArrayLength(keys)) : 0);
    if (!result.empty())
        std::memcpy(result.data(), ScriptingArrayElementAddress(keys, 0, sizeof(Key)),
                    result.size() * sizeof(Key));
    return result;
}

template <class Key> Korlex::Array* NewKeyArray(Korlex::Class* klass, const std::vector<Key>& keys)
{
    Korlex::Array* array = ScriptingArrayNew(klass, static_cast<int64_t>(keys.size()));
    if (!keys.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Key)), keys.data(),
                    keys.size() * sizeof(Key));
    return array;
}

float TimeOf(uint16_t stored)
{
    return static_cast<float>(stored) / 65535.0f;
}
} // namespace

namespace VelmoEngineBindings
{
void Gradient_Init(VelmoEngine::Gradient* self)
{
    ScriptNativeRecordInit<Gradient>(self, VelmoEngine::Gradient::StaticClass());
}

void Gradient_Cleanup(VelmoEngine::Gradient* self)
{
    ScriptNativeRecordCleanup<Gradient>(self, VelmoEngine::Gradient::StaticClass());
}

void Gradient_INTERNAL_CALL_Evaluate(VelmoEngine::Gradient* self, float time, VelmoEngine::Color& value)
{
    const ColorRGBAf color = GradientOf(self).Evaluate(time);
    value = VelmoEngine::Color{color.r, color.g, color.b, color.a};
}

void Gradient_SetKeys(VelmoEngine::Gradient* self, Korlex::Array* colorKeys, Korlex::Array* alphaKeys)
{
    Gradient& gradient = GradientOf(self);
    const std::vector<GradientColorKey> colors = KeysOf<GradientColorKey>(colorKeys);
    const std::vector<GradientAlphaKey> alphas = KeysOf<GradientAlphaKey>(alphaKeys);
    gradient.SetKeys(colors.data(), static_cast<int>(colors.size()), alphas.data(),
                     static_cast<int>(alphas.size()));
}

Korlex::Array* Gradient_get_colorKeys(VelmoEngine::Gradient* self)
{
    const Gradient& gradient = GradientOf(self);
    std::vector<GradientColorKey> keys(
        static_cast<size_t>(std::min(gradient.GetNumColorKeys(), Gradient::kMaxKeys)));
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = GradientColorKey{gradient.GetKey(static_cast<int>(i)),
                                   TimeOf(gradient.GetColorTime(static_cast<int>(i)))};
    for (GradientColorKey& key : keys)
        key.color.a = 1.0f;
    return NewKeyArray(VelmoEngine::GradientColorKey::StaticClass(), keys);
}

Korlex::Array* Gradient_get_alphaKeys(VelmoEngine::Gradient* self)
{
    const Gradient& gradient = GradientOf(self);
    std::vector<GradientAlphaKey> keys(
        static_cast<size_t>(std::min(gradient.GetNumAlphaKeys(), Gradient::kMaxKeys)));
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = GradientAlphaKey{gradient.GetKey(static_cast<int>(i)).a,
                                   TimeOf(gradient.GetAlphaTime(static_cast<int>(i)))};
    return NewKeyArray(VelmoEngine::GradientAlphaKey::StaticClass(), keys);
}

int32_t Gradient_get_mode(VelmoEngine::Gradient* self)
{
    return GradientOf(self).GetMode();
}

void Gradient_set_mode(VelmoEngine::Gradient* self, int32_t value)
{
    GradientOf(self).SetMode(value);
}
} // namespace VelmoEngineBindings
