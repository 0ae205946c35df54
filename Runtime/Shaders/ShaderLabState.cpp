// State objects of passes cached by key, and the hash of the properties a shader's render state reads.
#include <algorithm>
#include <xxhash.h>
#include "Runtime/Shaders/ShaderLab.h"

namespace
{
constexpr uint32_t kStateHashSeed = 0x8f37154bu;

template <class Function> void ForEachStateValue(const ShaderLabPassRenderState& state, Function&& function)
{
    for (const auto& target : state.blend)
        for (const RenderStateValue& value : target)
            function(value);
    for (const RenderStateValue* value : {&state.alphaToMask, &state.zWrite, &state.zTest, &state.cull,
                                          &state.offsetUnits, &state.offsetFactor, &state.depthClip,
                                          &state.stencilReadMask, &state.stencilWriteMask, &state.stencilRef})
        function(*value);
    for (const auto& face : state.stencilOps)
        for (const RenderStateValue& value : face)
            function(value);
}

ShaderLabPass::StateObjects MakeStateObjects(GfxDevice& device, int32_t key,
                                             const ShaderLabPassRenderState& state,
                                             const ShaderPropertySheet* sheet,
                                             const ShaderPropertySheet* context)
{
    const ResolvedRenderState resolved = ResolveRenderState(state, sheet, context);
    ShaderLabPass::StateObjects objects;
    objects.key = key;
    objects.deviceSerial = device.GetSerial();
    objects.blend = device.CreateBlendState(resolved.blend);
    objects.depth = device.CreateDepthState(resolved.depth);
    objects.raster = device.CreateRasterState(resolved.raster);
    objects.stencil = device.CreateStencilState(resolved.stencil);
    objects.stencilRef = resolved.stencilRef;
    return objects;
}
} // namespace

bool ShaderLabPass::CreateStateObjects(GfxDevice& device, int32_t key, const ShaderPropertySheet* sheet,
                                       const ShaderPropertySheet* context)
{
    const uint32_t serial = device.GetSerial();
    auto found = std::find_if(m_StateCache.begin(), m_StateCache.end(),
                              [key](const StateObjects& entry) { return entry.key == key; });
    if (found != m_StateCache.end() && found->deviceSerial == serial)
        return false;
    // Key 0 holds the values of the global properties alone.
    const StateObjects objects = MakeStateObjects(device, key, state, key == 0 ? nullptr : sheet, context);
    if (found != m_StateCache.end())
        *found = objects;
    else
        m_StateCache.push_back(objects);
    return true;
}

ShaderLabPass::StateObjects ShaderLabPass::GetStateObjects(GfxDevice& device, int32_t key,
                                                           const ShaderPropertySheet* sheet,
                                                           const ShaderPropertySheet* context)
{
    if (resolveStateEveryApply)
        return MakeStateObjects(device, key, state, sheet, context);
    CreateStateObjects(device, key, sheet, context);
    for (const StateObjects& entry : m_StateCache)
        if (entry.key == key)
            return entry;
    return m_StateCache.front();
}

void ShaderLabShader::CollectStateProperties()
{
    stateProperties.clear();
    for (const auto& subShader : subShaders)
        for (const auto& pass : subShader->passes)
        {
            bool undeclared = false;
            ForEachStateValue(pass->state,
                              [&](const RenderStateValue& value)
                              {
                                  if (value.property == -1)
                                      return;
                                  if (std::find(stateProperties.begin(), stateProperties.end(),
                                                value.property) == stateProperties.end())
                                      stateProperties.push_back(value.property);
                                  FastPropertyName name;
                                  name.index = value.property;
                                  if (!defaults.HasProperty(name))
                                      undeclared = true;
                              });
            pass->resolveStateEveryApply = undeclared;
        }
}

uint32_t ShaderLabShader::ComputeStatePropertiesHash(const ShaderPropertySheet* sheet,
                                                     const ShaderPropertySheet* context) const
{
    if (stateProperties.empty())
        return 0;
    std::vector<float> values;
    values.reserve(stateProperties.size());
    for (int32_t property : stateProperties)
        values.push_back(FindShaderFloatValue(property, sheet, context));
    return XXH32(values.data(), values.size() * sizeof(float), kStateHashSeed);
}

void ShaderLabShader::CreateStateObjects(GfxDevice& device, int32_t key, const ShaderPropertySheet* sheet,
                                         const ShaderPropertySheet* context)
{
    for (const auto& subShader : subShaders)
        for (const auto& pass : subShader->passes)
            if (!pass->resolveStateEveryApply)
                pass->CreateStateObjects(device, key, sheet, context);
}
