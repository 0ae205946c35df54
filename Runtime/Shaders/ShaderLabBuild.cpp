// The runtime shader built from a shader's parsed form: property defaults, subshaders, passes with their
// converted render state, program stages with the variants this device can use.
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
RenderStateValue Convert(const SerializedShaderFloatValue& value)
{
    return value.name != -1 ? RenderStateValue{0.0f, value.name} : RenderStateValue{value.val, -1};
}

void ConvertOp(const SerializedStencilOp& op, RenderStateValue out[4])
{
    out[0] = Convert(op.comp);
    out[1] = Convert(op.pass);
    out[2] = Convert(op.fail);
    out[3] = Convert(op.zFail);
}

void AddDefault(ShaderPropertySheet& sheet, const SerializedProperty& property)
{
    const FastPropertyName name(property.name.c_str());
    const bool colorFlag = (property.flags & kSerializedPropFlagColor) != 0;
    switch (property.type)
    {
    case kSerializedPropColor:
        sheet.SetVector(name, property.defValue, kShaderPropFlagColor);
        break;
    case kSerializedPropVector:
        sheet.SetVector(name, property.defValue,
                        colorFlag ? static_cast<uint32_t>(kShaderPropFlagColor) : 0u);
        break;
    case kSerializedPropFloat:
    case kSerializedPropRange:
        sheet.SetFloat(name, property.defValue[0],
                       colorFlag ? static_cast<uint32_t>(kShaderPropFlagColor) : 0u);
        break;
    case kSerializedPropTexture:
    {
        TexturePropertyName texture(name);
        const float texelSize[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        sheet.SetTextureById(texture, 0, texelSize);
        if (const ShaderTextureValue* current = sheet.GetTextureValue(name))
        {
            ShaderTextureValue value = *current;
            value.declaredDimension = property.defTexture.texDim;
            value.defaultName = property.defTexture.defaultName.empty()
                                    ? -1
                                    : FastPropertyName::InitId(property.defTexture.defaultName.c_str());
            sheet.SetTextureValue(name, value);
        }
        break;
    }
    default:
        break;
    }
}

ShaderLabProgram* CreateProgram(const SerializedProgram& record, ShaderLabPass& pass,
                                const ShaderBuildSource& shader)
{
    ShaderLabProgram* program = new ShaderLabProgram();
    for (const SerializedSubProgram& subProgram : record.subPrograms)
        if (ShaderLabSubProgram* variant =
                ShaderLabSubProgram::CreateFromSerialized(subProgram, &pass.usedProperties, shader))
            program->Add(variant);
    return program;
}

ShaderLabSubShader* CreateSubShader(const SerializedSubShader& record, const ShaderBuildSource& shader)
{
    ShaderLabSubShader* subShader = new ShaderLabSubShader();
    for (const SerializedPass& pass : record.passes)
    {
        ShaderLabPass* built = nullptr;
        if (pass.type == kSerializedPassNormal)
            built = ShaderLabPass::CreateFromSerialized(pass, shader);
        else if (pass.type == kSerializedPassGrab)
            built = ShaderLabPass::CreateGrabPass(pass);
        // Passes taken over from other shaders need the script mapper: not resolved here.
        if (built != nullptr)
            subShader->passes.emplace_back(built);
    }
    subShader->tags = record.tags.tags;
    subShader->lod = record.lod;
    return subShader;
}
} // namespace

void ShaderLabPass::ConvertState(const SerializedShaderState& record)
{
    state.stencilRef = Convert(record.stencilRef);
    const int targets = record.rtSeparateBlend ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const SerializedShaderRTBlendState& blend = record.rtBlend[t];
        const SerializedShaderFloatValue* values[7] = {
            &blend.srcBlend, &blend.destBlend,    &blend.srcBlendAlpha, &blend.destBlendAlpha,
            &blend.blendOp,  &blend.blendOpAlpha, &blend.colMask};
        for (int i = 0; i < 7; ++i)
            state.blend[t][i] = Convert(*values[i]);
    }
    state.alphaToMask = Convert(record.alphaToMask);
    state.separateBlend = record.rtSeparateBlend;
    state.zWrite = Convert(record.zWrite);
    state.zTest = Convert(record.zTest);
    state.cull = Convert(record.culling);
    state.offsetUnits = Convert(record.offsetUnits);
    state.offsetFactor = Convert(record.offsetFactor);
    state.depthClip = Convert(record.zClip);
    state.stencilReadMask = Convert(record.stencilReadMask);
    state.stencilWriteMask = Convert(record.stencilWriteMask);
    ConvertOp(record.stencilOp, state.stencilOps[0]);
    ConvertOp(record.stencilOpFront, state.stencilOps[1]);
    ConvertOp(record.stencilOpBack, state.stencilOps[2]);
    gpuProgramID = record.gpuProgramID;
    auto lightMode = record.tags.tags.find(kTagLightMode);
    if (record.offsetFactor.name == -1 && record.offsetUnits.name == -1 && record.offsetFactor.val == 1.0f &&
        record.offsetUnits.val == 1.0f && lightMode != record.tags.tags.end() &&
        lightMode->second == kTagShadowCaster)
    {
        state.offsetFactor = RenderStateValue{0.0f, -1};
        state.offsetUnits = RenderStateValue{0.0f, -1};
    }
    if (record.stencilRef.name != -1 && static_cast<uint32_t>(record.stencilRef.name) < 0x40000000u &&
        std::find(usedProperties.begin(), usedProperties.end(), record.stencilRef.name) ==
            usedProperties.end())
        usedProperties.push_back(record.stencilRef.name);
}

ShaderLabPass* ShaderLabPass::CreateFromSerialized(const SerializedPass& record,
                                                   const ShaderBuildSource& shader)
{
    auto lightMode = record.state.tags.tags.find(kTagLightMode);
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsDeferredBase) == 0 &&
        lightMode != record.state.tags.tags.end() &&
        lightMode->second == ShaderTagMap::GetPassTypeTagID(kPassDeferred))
        return nullptr;
    ShaderLabPass* pass = new ShaderLabPass();
    pass->type = kSerializedPassNormal;
    pass->ConvertState(record.state);
    pass->tags = record.state.tags.tags;
    if (record.state.lighting && pass->tags.find(kTagLightMode) == pass->tags.end())
        pass->tags[kTagLightMode] = kTagVertex;
    pass->hasInstancingVariant = record.hasInstancingVariant;
    pass->name = record.state.name;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if ((record.programMask & (1u << stage)) == 0)
            continue;
        std::unique_ptr<ShaderLabProgram> program(CreateProgram(record.programs[stage], *pass, shader));
        if (program->GetVariantCount() == 0)
            pass->failed = true;
        else
            pass->stages[stage] = std::move(program);
    }
    std::sort(pass->usedProperties.begin(), pass->usedProperties.end());
    return pass;
}

ShaderLabPass* ShaderLabPass::CreateGrabPass(const SerializedPass& record)
{
    ShaderLabPass* pass = new ShaderLabPass();
    pass->type = kSerializedPassGrab;
    pass->name = record.name;
    pass->tags = record.tags.tags;
    if (!record.textureName.empty())
        pass->grabTextureName = FastPropertyName::InitId(record.textureName.c_str());
    return pass;
}

ShaderLabShader* ShaderLabShader::CreateFromSerialized(const SerializedShader& record,
                                                       const ShaderBuildSource& shader)
{
    ShaderLabShader* result = VELMO_NEW(ShaderLabShader, kMemShader)();
    result->name = record.name;
    result->customEditorName = record.customEditorName;
    if (!(record.fallbackName == record.name && !record.fallbackName.empty()))
        result->fallbackName = record.fallbackName;
    for (const SerializedShaderDependency& dependency : record.dependencies)
        result->dependencies.emplace_back(dependency.from, dependency.to);
    for (const SerializedProperty& property : record.propInfo.props)
        AddDefault(result->defaults, property);
    for (const SerializedSubShader& subShader : record.subShaders)
        if (ShaderLabSubShader* built = CreateSubShader(subShader, shader))
            result->subShaders.emplace_back(built);
    result->CollectStateProperties();
    return result;
}

ShaderLabShader* CreateShaderLabShader(const SerializedShader& record, const ShaderBuildSource& shader)
{
    ShaderLabShader* result = ShaderLabShader::CreateFromSerialized(record, shader);
    RemoveUnsupportedSubShaders(*result);
    if (!result->subShaders.empty())
        return result;
    if (!record.disableNoSubshadersMessage)
        PrintConsole(
            "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    DestroyShaderLabShader(result);
    return nullptr;
}

void DestroyShaderLabShader(ShaderLabShader* shader)
{
    if (shader != nullptr)
        VELMO_DELETE(shader, kMemShader);
}
