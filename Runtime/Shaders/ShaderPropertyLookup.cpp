// Look-ups of the values a program reads: the local sheet, then the global sheet, then the device's
// built-in values, else a default.
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Enough zero bytes for one element of any value kind.
const uint8_t kZeroElement[64] = {};

bool FindInSheet(const ShaderPropertySheet* sheet, FastPropertyName name, ShaderPropertyKind kind,
                 int& position)
{
    position = sheet != nullptr ? sheet->FindProperty(name, kind) : -1;
    return position >= 0;
}

// The built-in texture entry of a built-in texture id, or null.
const ShaderTextureValue* BuiltinTexture(const BuiltinShaderParamValues* builtins, FastPropertyName name)
{
    if (builtins == nullptr || !name.IsBuiltinTexture() || name.BuiltinIndex() >= builtins->textureCount)
        return nullptr;
    return builtins->textures + name.BuiltinIndex();
}
} // namespace

ShaderPropertyValueLookup LookupShaderPropertyValue(const ShaderPropertySheet* local,
                                                    const ShaderPropertySheet* global,
                                                    const BuiltinShaderParamValues* builtins,
                                                    FastPropertyName name, ShaderPropertyKind kind)
{
    int position;
    if (FindInSheet(local, name, kind, position))
        return {local->GetValueData(position), -1, local->GetElementCount(position), kShaderPropSourceLocal};
    if (FindInSheet(global, name, kind, position))
        return {global->GetValueData(position),
                static_cast<int32_t>(ShaderPropertySheet::DescriptorOffset(global->GetDescriptor(position))),
                global->GetElementCount(position), kShaderPropSourceGlobal};
    if (builtins != nullptr)
    {
        const int index = name.BuiltinIndex();
        if (kind == kShaderPropVector && name.IsBuiltinVector() && index < builtins->vectorCount)
            return {reinterpret_cast<const uint8_t*>(builtins->vectors + 4 * index), index,
                    builtins->vectorCount - index, kShaderPropSourceBuiltin};
        if (kind == kShaderPropMatrix && name.IsBuiltinMatrix() && index < builtins->matrixCount)
            return {reinterpret_cast<const uint8_t*>(builtins->matrices + 16 * index), index,
                    builtins->matrixCount - index, kShaderPropSourceBuiltin};
    }
    return {kZeroElement, -1, 0, kShaderPropSourceDefault};
}

ShaderPropertyTextureLookup LookupShaderPropertyTexture(const ShaderPropertySheet* local,
                                                        const ShaderPropertySheet* global,
                                                        const BuiltinShaderParamValues* builtins,
                                                        FastPropertyName name, int dimension)
{
    ShaderPropertyTextureLookup result{};
    if (const ShaderTextureValue* builtin = BuiltinTexture(builtins, name))
    {
        result.texture = *builtin;
        result.sourceIndex = name.BuiltinIndex();
        result.source = kShaderPropSourceBuiltin;
        result.builtin = true;
        return result;
    }
    const ShaderPropertySheet* sheets[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        int position;
        if (!FindInSheet(sheets[s], name, kShaderPropTexture, position))
            continue;
        std::memcpy(&result.texture, sheets[s]->GetValueData(position), sizeof(result.texture));
        result.sourceIndex = s == 0 ? -1
                                    : static_cast<int32_t>(ShaderPropertySheet::DescriptorOffset(
                                          sheets[s]->GetDescriptor(position)));
        result.source = s == 0 ? kShaderPropSourceLocal : kShaderPropSourceGlobal;
        // A property may name a built-in texture (a default texture name) instead of holding one.
        FastPropertyName defaultName;
        defaultName.index = result.texture.defaultName;
        if (result.texture.textureId == 0)
            if (const ShaderTextureValue* builtin = BuiltinTexture(builtins, defaultName))
            {
                result.texture = *builtin;
                result.sourceIndex = defaultName.BuiltinIndex();
                result.builtin = true;
            }
        return result;
    }
    result.texture = ShaderTextureValue();
    if (builtins != nullptr && dimension >= 0 && dimension < kTexDimCount)
        result.texture.textureId = builtins->defaultTextureIds[dimension];
    result.texture.dimension = dimension;
    result.sourceIndex = -1;
    result.source = kShaderPropSourceDefault;
    return result;
}

ShaderPropertyBufferLookup LookupShaderPropertyBuffer(const ShaderPropertySheet* local,
                                                      const ShaderPropertySheet* global,
                                                      FastPropertyName name)
{
    const ShaderPropertySheet* sheets[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        int position;
        if (!FindInSheet(sheets[s], name, kShaderPropBuffer, position))
            continue;
        int32_t value;
        std::memcpy(&value, sheets[s]->GetValueData(position), sizeof(value));
        const int32_t offset =
            static_cast<int32_t>(ShaderPropertySheet::DescriptorOffset(sheets[s]->GetDescriptor(position)));
        return {value, s == 0 ? -1 : offset, s == 0 ? kShaderPropSourceLocal : kShaderPropSourceGlobal};
    }
    return {0, -1, kShaderPropSourceDefault};
}

GfxTextureBinding MakeTextureBinding(const ShaderTextureValue& texture, int unit, int samplerIndex,
                                     bool samplerMultiSampled)
{
    const bool textureMultiSampled = texture.multiSampled != 0;
    if (textureMultiSampled != samplerMultiSampled)
        ErrorString(samplerMultiSampled ? "A non-multisampled texture being bound to a multisampled sampler. "
                                          "Disabling in order to avoid "
                                          "undefined behavior. Please enable the bindMS flag on the texture."
                                        : "A multisampled texture being bound to a non-multisampled sampler. "
                                          "Disabling in order to avoid "
                                          "undefined behavior. Please use Texture2DMS in the shader.");
    GfxTextureBinding binding;
    binding.textureUnit = unit;
    binding.samplerIndex = samplerIndex;
    binding.multiSampled = textureMultiSampled && samplerMultiSampled ? 1 : 0;
    binding.textureId = texture.textureId;
    return binding;
}
