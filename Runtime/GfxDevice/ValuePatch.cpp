// Patch points of recorded program value buffers: the fill of missing elements that every writer shares,
// and the fetch of a patch point's current value.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"

void FillMissingValueElements(uint8_t* destination, ShaderPropertyKind kind, int copied, int count)
{
    const size_t elementSize = kShaderPropElementSize[kind];
    for (int e = copied; e < count; ++e)
    {
        uint8_t* element = destination + static_cast<size_t>(e) * elementSize;
        if (kind == kShaderPropMatrix)
            std::memcpy(element, kShaderPropIdentityMatrix, elementSize);
        else
            std::memset(element, 0, elementSize);
    }
}

uint32_t ValuePatchByteSize(const ValuePatch& patch, ShaderPropertyKind kind)
{
    if (kind == kShaderPropTexture)
        return sizeof(GfxTextureBinding);
    if (kind == kShaderPropBuffer)
        return 4;
    return patch.elementCount * kShaderPropElementSize[kind];
}

namespace
{
// The built-in values of a value patch (vector or matrix ids), or null.
const uint8_t* BuiltinPatchValues(const ValuePatch& patch, ShaderPropertyKind kind,
                                  const BuiltinShaderParamValues* builtins, int& available)
{
    FastPropertyName name;
    name.index = patch.name;
    available = 0;
    if (builtins == nullptr)
        return nullptr;
    const int index = name.BuiltinIndex();
    if (kind == kShaderPropVector && name.IsBuiltinVector() && index < builtins->vectorCount)
    {
        available = builtins->vectorCount - index;
        return reinterpret_cast<const uint8_t*>(builtins->vectors + 4 * index);
    }
    if (kind == kShaderPropMatrix && name.IsBuiltinMatrix() && index < builtins->matrixCount)
    {
        available = builtins->matrixCount - index;
        return reinterpret_cast<const uint8_t*>(builtins->matrices + 16 * index);
    }
    return nullptr;
}

// The sheet's value at a byte offset, when the whole element range lies inside its value data.
const uint8_t* SheetValuesAt(const ShaderPropertySheet* sheet, int32_t offset, size_t bytes)
{
    if (sheet == nullptr || offset < 0)
        return nullptr;
    const size_t size = sheet->GetValues().size();
    if (static_cast<size_t>(offset) > size || bytes > size - static_cast<size_t>(offset))
        return nullptr;
    return sheet->GetValues().data() + offset;
}

void FetchTexturePatch(const ValuePatch& patch, const ShaderPropertySheet* sheet,
                       const BuiltinShaderParamValues* builtins, uint8_t* destination)
{
    FastPropertyName key;
    key.index = patch.name;
    const ShaderTextureValue* texture = nullptr;
    if (key.IsBuiltinTexture())
    {
        if (builtins != nullptr && key.BuiltinIndex() < builtins->textureCount)
            texture = builtins->textures + key.BuiltinIndex();
    }
    else if (const uint8_t* at = SheetValuesAt(sheet, patch.sourceIndex, sizeof(ShaderTextureValue)))
        texture = reinterpret_cast<const ShaderTextureValue*>(at);
    GfxTextureBinding binding{};
    if (texture != nullptr)
    {
        ShaderTextureValue value;
        std::memcpy(&value, texture, sizeof(value));
        binding = MakeTextureBinding(value, static_cast<int>(patch.unit), patch.samplerIndex,
                                     value.multiSampled != 0);
    }
    std::memcpy(destination, &binding, sizeof(binding));
}
} // namespace

void FetchValuePatch(const ValuePatch& patch, ShaderPropertyKind kind, const ShaderPropertySheet* sheet,
                     const BuiltinShaderParamValues* builtins, uint8_t* destination)
{
    if (kind == kShaderPropTexture)
    {
        FetchTexturePatch(patch, sheet, builtins, destination);
        return;
    }
    FastPropertyName name;
    name.index = patch.name;
    if (kind == kShaderPropBuffer)
    {
        int32_t value = 0;
        const int32_t offset = patch.sourceIndex >= 0 || sheet == nullptr
                                   ? patch.sourceIndex
                                   : sheet->FindBufferValueOffset(name);
        if (const uint8_t* at = SheetValuesAt(sheet, offset, 4))
            std::memcpy(&value, at, 4);
        std::memcpy(destination, &value, 4);
        return;
    }
    const size_t elementSize = kShaderPropElementSize[kind];
    const int count = patch.elementCount;
    int available = 0;
    const uint8_t* source = nullptr;
    if (name.IsBuiltin())
        source = BuiltinPatchValues(patch, kind, builtins, available);
    else if (patch.sourceIndex < 0)
    {
        const int position = sheet != nullptr ? sheet->FindProperty(name, kind) : -1;
        if (position >= 0)
        {
            source = sheet->GetValueData(position);
            available = sheet->GetElementCount(position);
        }
    }
    else
    {
        available = std::min<int>(patch.availableCount, count);
        source = SheetValuesAt(sheet, patch.sourceIndex, static_cast<size_t>(available) * elementSize);
        if (source == nullptr)
            available = 0;
    }
    const int copied = source != nullptr ? std::min(available, count) : 0;
    if (copied > 0)
        std::memcpy(destination, source, static_cast<size_t>(copied) * elementSize);
    FillMissingValueElements(destination, kind, copied, count);
}
