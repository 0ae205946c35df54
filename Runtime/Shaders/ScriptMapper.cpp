#include "Runtime/Shaders/ScriptMapper.h"
#include <cstring>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Hide flags of the engine's internal objects: such a shader never displaces another of the same name.
constexpr int kInternalHideFlags = 61;

struct LegacyRow
{
    const char* oldName;
    const char* currentName; // null: "Legacy Shaders/" + the old name
};

const LegacyRow kLegacyNames[] = {
    {"Diffuse", nullptr},
    {"Bumped Specular", nullptr},
    {"Bumped Diffuse", nullptr},
    {"VertexLit", nullptr},
    {"Parallax Specular", nullptr},
    {"Parallax Diffuse", nullptr},
    {"Specular", nullptr},
    {"Diffuse Detail", nullptr},
    {"Decal", nullptr},
    {"Reflective/Bumped Diffuse", nullptr},
    {"Reflective/VertexLit", nullptr},
    {"Reflective/Parallax Specular", nullptr},
    {"Reflective/Parallax Diffuse", nullptr},
    {"Reflective/Specular", nullptr},
    {"Reflective/Diffuse", nullptr},
    {"Reflective/Bumped VertexLit", nullptr},
    {"Reflective/Bumped Specular", nullptr},
    {"Reflective/Bumped Unlit", nullptr},
    {"Self-Illumin/Bumped Diffuse", nullptr},
    {"Self-Illumin/Parallax Specular", nullptr},
    {"Self-Illumin/Parallax Diffuse", nullptr},
    {"Self-Illumin/Specular", nullptr},
    {"Self-Illumin/Diffuse", nullptr},
    {"Self-Illumin/Bumped Specular", nullptr},
    {"Self-Illumin/VertexLit", nullptr},
    {"Transparent/Bumped Diffuse", nullptr},
    {"Transparent/VertexLit", nullptr},
    {"Transparent/Parallax Specular", nullptr},
    {"Transparent/Parallax Diffuse", nullptr},
    {"Transparent/Specular", nullptr},
    {"Transparent/Diffuse", nullptr},
    {"Transparent/Bumped Specular", nullptr},
    {"Transparent/Cutout/VertexLit", nullptr},
    {"Transparent/Cutout/Soft Edge Unlit", nullptr},
    {"Transparent/Cutout/Specular", nullptr},
    {"Transparent/Cutout/Diffuse", nullptr},
    {"Transparent/Cutout/Bumped Specular", nullptr},
    {"Transparent/Cutout/Bumped Diffuse", nullptr},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
static_assert(sizeof(kLegacyNames) / sizeof(kLegacyNames[0]) == 78);

// The current names of rows 0-37, made once: "Legacy Shaders/" and the old name.
const core::string* PrefixedNames()
{
    static const std::vector<core::string> names = []
    {
        std::vector<core::string> made;
        for (const LegacyRow& row : kLegacyNames)
            made.push_back(row.currentName == nullptr ? core::string("Legacy Shaders/") + row.oldName
                                                      : core::string());
        return made;
    }();
    return names.data();
}
} // namespace

const char* LegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (size_t i = 0; i < sizeof(kLegacyNames) / sizeof(kLegacyNames[0]); ++i)
        if (std::strcmp(kLegacyNames[i].oldName, name) == 0)
            return kLegacyNames[i].currentName != nullptr ? kLegacyNames[i].currentName
                                                          : PrefixedNames()[i].c_str();
    return nullptr;
}

ScriptMapper* GetScriptMapper()
{
    return ObjectDynamicCast<ScriptMapper>(GameManagerTable::GetManagerIfExists(kManagerSlotScriptMapper));
}

Shader* ScriptMapper::SearchNameIndex(const core::string& name) const
{
    Shader* choice = nullptr;
    auto range = m_NameIndex.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second.Get();
        if (shader == nullptr)
            continue;
        if (choice == nullptr || (shader->GetHideFlags() & kInternalHideFlags) != kInternalHideFlags)
            choice = shader;
    }
    return choice;
}

Shader* ScriptMapper::FindShader(const core::string& name) const
{
    if (Shader* shader = SearchNameIndex(name))
        return shader;
    const char* current = LegacyShaderName(name.c_str());
    return current != nullptr ? SearchNameIndex(core::string(current)) : nullptr;
}

void ScriptMapper::AddShader(Shader* shader, const core::string& name)
{
    m_Shaders.objectToName[PPtr<Shader>(shader)] = name;
    RebuildNameIndex();
}

void ScriptMapper::RebuildNameIndex()
{
    m_NameIndex.clear();
    // The map is in instance id order: equal names keep it.
    for (const auto& [shader, name] : m_Shaders.objectToName)
        m_NameIndex.emplace(name, shader);
}

Shader* FindReferencedShader(const core::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked)
{
    Shader* found = nullptr;
    if (isBaked)
    {
        const char* current = LegacyShaderName(name.c_str());
        for (const PPtr<Shader>& reference : dependencies)
        {
            Shader* shader = reference.Get();
            if (shader == nullptr)
                continue;
            shader->BuildIfNeeded();
            if (shader->GetNameString() == name || (current != nullptr && shader->GetNameString() == current))
            {
                found = shader;
                break;
            }
        }
        return found;
    }
    ScriptMapper* mapper = GetScriptMapper();
    found = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    if (found == nullptr)
        return nullptr;
    found->BuildIfNeeded();
    const PPtr<Shader> reference(found);
    bool listed = false;
    for (const PPtr<Shader>& dependency : dependencies)
        listed = listed || dependency == reference;
    if (!listed)
        dependencies.push_back(reference);
    return found;
}

template <class TransferFunction> void ShaderNameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(objectToName, "m_ObjectToName");
}

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const bool withNames = (transfer.GetFlags() & kSkipScriptMapperNames) == 0 || m_PreloadShaders;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (withNames)
        {
            std::map<PPtr<Shader>, core::string> remapped;
            for (auto& [reference, name] : m_Shaders.objectToName)
            {
                PPtr<Shader> key = reference;
                transfer.Transfer(key, "first");
                remapped.emplace(key, std::move(name));
            }
            m_Shaders.objectToName.swap(remapped);
            RebuildNameIndex();
        }
        return;
    }
    else
    {
        if (withNames)
        {
            transfer.Transfer(m_Shaders, "m_Shaders");
            if constexpr (TransferFunction::IsReading())
                RebuildNameIndex();
        }
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)
