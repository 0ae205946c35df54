// The stored form of a material: its fields, the tag overrides and disabled passes as texts, and the saved
// properties keyed by property name (sorted by name when written; version 2 sheets keyed by records).
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Graphics/Texture/Texture.h"

namespace
{
struct StoredTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    static const char* GetTypeString() { return "VelmoTexEnv"; }
    static constexpr bool kMightContainPPtr = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// Old sheets key their entries by this record.
struct StoredPropertyName
{
    core::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
    friend bool operator<(const StoredPropertyName& a, const StoredPropertyName& b)
    {
        return a.name < b.name;
    }
};

template <class Key> struct StoredSheet
{
    std::multimap<Key, StoredTexEnv> texEnvs;
    std::multimap<Key, float> floats;
    std::multimap<Key, ColorRGBAf> colors;
    bool hasTexEnvs = false, hasFloats = false, hasColors = false;
};

const char* KeyText(const core::string& key)
{
    return key.c_str();
}
const char* KeyText(const StoredPropertyName& key)
{
    return key.name.c_str();
}

template <class Key, class TransferFunction>
void TransferMaps(TransferFunction& transfer, StoredSheet<Key>& sheet)
{
    transfer.Transfer(sheet.texEnvs, "m_TexEnvs");
    sheet.hasTexEnvs = transfer.DidReadLastField();
    transfer.Transfer(sheet.floats, "m_Floats");
    sheet.hasFloats = transfer.DidReadLastField();
    transfer.Transfer(sheet.colors, "m_Colors");
    sheet.hasColors = transfer.DidReadLastField();
}

// Read entries into the material's maps: each map present replaces the old one; the first entry of a name
// wins.
template <class Key> void ApplyRead(const StoredSheet<Key>& stored, SavedMaterialProperties& saved)
{
    if (stored.hasTexEnvs)
    {
        saved.texEnvs.clear();
        for (const auto& [key, env] : stored.texEnvs)
        {
            SavedTexEnv value;
            value.texture = env.m_Texture;
            value.scale[0] = env.m_Scale.x;
            value.scale[1] = env.m_Scale.y;
            value.offset[0] = env.m_Offset.x;
            value.offset[1] = env.m_Offset.y;
            saved.texEnvs.emplace(FastPropertyName::InitId(KeyText(key)), value);
        }
    }
    if (stored.hasFloats)
    {
        saved.floats.clear();
        for (const auto& [key, value] : stored.floats)
            saved.floats.emplace(FastPropertyName::InitId(KeyText(key)), value);
    }
    if (stored.hasColors)
    {
        saved.colors.clear();
        for (const auto& [key, c] : stored.colors)
            saved.colors.emplace(FastPropertyName::InitId(KeyText(key)),
                                 std::array<float, 4>{c.r, c.g, c.b, c.a});
    }
}

// The saved-property node ("VelmoPropertySheet", version 3).
struct PropertySheetNode
{
    SavedMaterialProperties* saved;
    static const char* GetTypeString() { return "VelmoPropertySheet"; }
    static constexpr bool kMightContainPPtr = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            if (transfer.IsVersionAtMost(2))
            {
                StoredSheet<StoredPropertyName> old;
                TransferMaps(transfer, old);
                ApplyRead(old, *saved);
                return;
            }
        }
        StoredSheet<core::string> sheet;
        if constexpr (TransferFunction::IsWriting() || TransferFunction::IsTypeTreeTransfer())
        {
            // Written sorted by name text, whatever order the ids were registered in.
            for (const auto& [id, env] : saved->texEnvs)
            {
                StoredTexEnv stored;
                stored.m_Texture = env.texture;
                stored.m_Scale = Vector2f(env.scale[0], env.scale[1]);
                stored.m_Offset = Vector2f(env.offset[0], env.offset[1]);
                sheet.texEnvs.emplace(core::string(FastPropertyName::GetName(id)), stored);
            }
            for (const auto& [id, value] : saved->floats)
                sheet.floats.emplace(core::string(FastPropertyName::GetName(id)), value);
            for (const auto& [id, c] : saved->colors)
                sheet.colors.emplace(core::string(FastPropertyName::GetName(id)),
                                     ColorRGBAf(c[0], c[1], c[2], c[3]));
        }
        TransferMaps(transfer, sheet);
        if constexpr (TransferFunction::IsReading())
            ApplyRead(sheet, *saved);
    }
};
} // namespace

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (TransferFunction::IsWriting())
        EnsureSavedPropertiesComplete();
    transfer.Transfer(m_Shader, "m_Shader");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (auto& [id, env] : m_SavedProperties.texEnvs)
            transfer.Transfer(env.texture, "m_Texture");
        return;
    }
    else
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
        transfer.Align();
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        std::map<core::string, core::string> tagTexts;
        std::vector<core::string> disabledTexts;
        if constexpr (TransferFunction::IsWriting())
            if (m_SharedData != nullptr)
            {
                for (const auto& [name, value] : m_SharedData->tagOverrides)
                    tagTexts.emplace(ShaderTagMap::GetTagName(name), ShaderTagMap::GetTagName(value));
                for (int32_t tag : m_SharedData->disabledPasses)
                    disabledTexts.push_back(ShaderTagMap::GetTagName(tag));
            }
        transfer.Transfer(tagTexts, "stringTagMap");
        transfer.Transfer(disabledTexts, "disabledShaderPasses");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            EnsureSharedData();
            UnshareMaterialData();
            m_SharedData->tagOverrides.clear();
            for (const auto& [name, value] : tagTexts)
            {
                const int32_t nameID = ShaderTagMap::GetTagID(name);
                auto at =
                    std::lower_bound(m_SharedData->tagOverrides.begin(), m_SharedData->tagOverrides.end(),
                                     std::make_pair(nameID, INT32_MIN));
                if (at != m_SharedData->tagOverrides.end() && at->first == nameID)
                    at->second = ShaderTagMap::GetTagID(value);
                else
                    m_SharedData->tagOverrides.insert(at, {nameID, ShaderTagMap::GetTagID(value)});
            }
            std::vector<int32_t>().swap(m_SharedData->disabledPasses);
            for (const core::string& text : disabledTexts)
                m_SharedData->disabledPasses.push_back(ShaderTagMap::GetTagID(text));
        }
        PropertySheetNode node{&m_SavedProperties};
        transfer.Transfer(node, "m_SavedProperties");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Material)
