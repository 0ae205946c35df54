// The engine's stock materials, made once on first request and found again by instance id (a destroyed one
// is made anew).
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Internal objects the engine makes for itself.
constexpr int kStockHideFlags = 61;

PPtr<Material> gFallbackMaterial;
PPtr<Material> gBuiltinDefaultMaterial;
PPtr<Material> gStencilWriteMaterial;
Material::ShaderFinder gShaderFinder = nullptr;

Material* MakeStock(PPtr<Material>& cached, Shader* shader)
{
    if (Material* material = cached.Get())
        return material;
    Material* material = Material::CreateMaterial(shader, kStockHideFlags);
    cached = material;
    return material;
}

Material* StockOfShader(PPtr<Material>& cached, const char* shaderName)
{
    if (Material* material = cached.Get())
        return material;
    Shader* shader = Material::FindShaderByName(shaderName);
    return MakeStock(cached, shader != nullptr ? shader : Shader::GetErrorShader());
}

} // namespace

Material* Material::CreateFallbackMaterial()
{
    return MakeStock(gFallbackMaterial, nullptr);
}

Material* Material::GetFallbackMaterial()
{
    return gFallbackMaterial.Get();
}

Material* Material::GetBuiltinDefaultMaterial()
{
    return StockOfShader(gBuiltinDefaultMaterial, "Standard");
}

Material* Material::GetStencilWriteMaterial()
{
    return StockOfShader(gStencilWriteMaterial, "Hidden/Internal-StencilWrite");
}

void Material::ForgetStockMaterials()
{
    gFallbackMaterial = PPtr<Material>();
    gBuiltinDefaultMaterial = PPtr<Material>();
    gStencilWriteMaterial = PPtr<Material>();
}

Material::ShaderFinder Material::SetShaderFinder(ShaderFinder finder)
{
    const ShaderFinder previous = gShaderFinder;
    gShaderFinder = finder;
    return previous;
}

Shader* Material::FindShaderByName(const char* name)
{
    if (gShaderFinder != nullptr)
        return gShaderFinder(name);
    const ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(core::string(name)) : nullptr;
}
