#include "Runtime/Shaders/Shader.h"
#include <algorithm>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
Shader* gErrorShader = nullptr;
Shader* gClearShader = nullptr;
ShaderLabShader* gSharedRuntime = nullptr;
int gGlobalMaximumLOD = 2147483647;
Shader::BuiltinShaderLookup gBuiltinLookup = nullptr;
std::vector<int32_t> gPendingRechecks;
std::vector<int32_t> gPendingReverts;

int RunningDeviceType()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetRenderer() : kNullDeviceType;
}

core::string& GlobalRenderPipeline()
{
    static core::string name;
    return name;
}

void ResolveActive(ShaderLabShader& runtime, int instanceID)
{
    runtime.ResolveActiveSubShader(gGlobalMaximumLOD, GlobalRenderPipeline(), instanceID);
}

ShaderLabPass* FindShadowCasterPass(const ShaderLabShader& runtime, int* index)
{
    for (const auto& subShader : runtime.subShaders)
        for (size_t p = 0; p < subShader->passes.size(); ++p)
        {
            auto found = subShader->passes[p]->tags.find(kTagLightMode);
            if (found != subShader->passes[p]->tags.end() && found->second == kTagShadowCaster)
            {
                *index = static_cast<int>(p);
                return subShader->passes[p].get();
            }
        }
    *index = 0;
    return nullptr;
}

Shader* ResolveShader(int32_t instanceID)
{
    return PPtr<Shader>(instanceID).Get();
}

// The shader system's place in engine start-up and shut-down: the global pass context (global keywords and
// properties) exists from the end of graphics initialisation, when the error shader is also loaded (through
// the built-in shader lookup the player installs) and the fallback material made, until the player's final
// shut-down step.
void OnGraphicsInitialised()
{
    CreateSharedPassContext();
    Shader::LoadErrorShader();
    Material::CreateFallbackMaterial();
}

// Every material lets go of its built sheet before the device goes; the stock materials are forgotten.
void OnShutdownFinal()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Material>(), materials, false);
    for (Object* material : materials)
        static_cast<Material*>(material)->ClearProperties();
    Material::ForgetStockMaterials();
    DestroySharedPassContext();
}

struct ShaderSystemHooks
{
    ShaderSystemHooks()
    {
        GlobalCallbacks::Get().graphicsInitialised.Register(&OnGraphicsInitialised);
        GlobalCallbacks::Get().shutdownFinal.Register(&OnShutdownFinal);
    }
} sShaderSystemHooks;
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Runtime(gSharedRuntime), m_ShadowCasterPass(nullptr),
      m_ShadowCasterPassIndex(0), m_ShaderName(kMemString), m_ShaderIsBaked(false), m_NeedsBuild(false),
      m_ParsedForm(std::make_unique<SerializedShader>())
{
    if (mode != kCreateObjectDontRegisterID)
        UpdateActiveSubShader();
}

Shader::~Shader()
{
    if (gErrorShader == this)
        gErrorShader = nullptr;
    if (gClearShader == this)
        gClearShader = nullptr;
}

void Shader::DestroyOwnRuntimeShader()
{
    if (m_Runtime != nullptr && m_Runtime != gSharedRuntime)
        DestroyShaderLabShader(m_Runtime);
    m_Runtime = nullptr;
}

void Shader::SetName(const char* name)
{
    m_ShaderName = name != nullptr ? name : "";
    if (m_ParsedForm != nullptr)
        m_ParsedForm->name = m_ShaderName.c_str();
    NamedObject::SetName(name);
}

void Shader::CleanupBeforeDelete()
{
    if (GetErrorShaderPass() != nullptr && m_Runtime != nullptr && m_Runtime != gSharedRuntime)
        for (const auto& subShader : m_Runtime->subShaders)
            for (const auto& pass : subShader->passes)
                if (pass.get() == GetErrorShaderPass())
                    SetErrorShaderPass(nullptr);
    if (this == gErrorShader)
    {
        // The shared runtime shader is the error shader's own: it goes with it, and every shader that
        // borrowed it lets go of it first.
        ReleaseSharedRuntime();
        gErrorShader = nullptr;
    }
    DestroyOwnRuntimeShader();
    m_ParsedForm.reset();
    Material::NotifyShaderDestroyed(this);
    Super::CleanupBeforeDelete();
}

void Shader::AfterDataRead()
{
    if (m_Runtime == gSharedRuntime)
    {
        m_Runtime = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsBuild = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BuildIfNeeded();
}

void Shader::BuildIfNeeded()
{
    if ((!m_NeedsBuild && m_Runtime != nullptr) || m_Building)
        return;
    BuildRuntimeShader();
    UpdateActiveSubShader();
}

void Shader::CreateFromParsedForm(const SerializedShader& parsed, const ShaderBlob& blob)
{
    m_ParsedForm = std::make_unique<SerializedShader>(parsed);
    m_ProgramData.clear();
    ReadShaderBlob(blob, RunningDeviceType(), m_ProgramData, parsed.name.c_str());
    AfterDataRead();
    m_NeedsBuild = true;
    BuildIfNeeded();
}

void Shader::BuildRuntimeShader()
{
    m_NeedsBuild = false;
    if (m_Runtime != gSharedRuntime)
        DestroyOwnRuntimeShader();
    if (m_ParsedForm == nullptr)
        m_ParsedForm = std::make_unique<SerializedShader>();
    if (!m_ParsedForm->name.empty())
        m_ShaderName = m_ParsedForm->name.c_str();
    ShaderBuildSource source;
    source.name = m_ShaderName.c_str();
    source.instanceID = GetInstanceID();
    source.programData = &m_ProgramData;
    ShaderLabShader* built = ShaderLabShader::CreateFromSerialized(*m_ParsedForm, source);
    // A shader reached again through a fallback or dependency cycle while it builds is not built twice.
    m_Building = true;
    ResolveFallback(*built);
    ResolveDependencies(*built);
    m_Building = false;
    const bool disableMessage = m_ParsedForm->disableNoSubshadersMessage;
    m_ParsedForm.reset();
    std::vector<uint8_t>().swap(m_ProgramData);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (built->subShaders.empty())
    {
        if (!disableMessage)
            PrintConsole(
                "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are "
                "suitable)");
        DestroyShaderLabShader(built);
        built = nullptr;
    }
    if (built == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_Runtime = gSharedRuntime;
        return;
    }
    m_Runtime = built;
}

void Shader::ResolveFallback(ShaderLabShader& built)
{
    if (built.fallbackName.empty())
        return;
    Shader* fallback =
        FindReferencedShader(core::string(built.fallbackName.c_str()), m_Dependencies, m_ShaderIsBaked);
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", m_ShaderName.c_str(),
                     built.fallbackName.c_str());
        return;
    }
    const ShaderLabShader* other = fallback->m_Runtime;
    if (other == nullptr || fallback->m_Building)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", m_ShaderName.c_str(),
                     built.fallbackName.c_str());
        return;
    }
    // The fallback's own fallback is among its subshaders already.
    for (const auto& subShader : other->subShaders)
        built.subShaders.emplace_back(subShader->CopySharingPasses());
}

void Shader::ResolveDependencies(ShaderLabShader& built)
{
    for (const auto& [name, shaderName] : built.dependencies)
        if (FindReferencedShader(core::string(shaderName.c_str()), m_Dependencies, m_ShaderIsBaked) ==
            nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", m_ShaderName.c_str(),
                         name.c_str(), shaderName.c_str());
    built.DestroyRemovedSubShaders();
}

void Shader::UpdateActiveSubShader()
{
    if (m_Runtime == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    ResolveActive(*m_Runtime, GetInstanceID());
    m_ShadowCasterPass = FindShadowCasterPass(*m_Runtime, &m_ShadowCasterPassIndex);
}

bool Shader::IsSupported() const
{
    return m_Runtime != nullptr && m_Runtime != gSharedRuntime;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Runtime != nullptr ? m_Runtime->activeSubShader : 0;
}

ShaderLabPass* Shader::GetShadowCasterPassForSubShader(int subShaderIndex, int* passIndex) const
{
    *passIndex = 0;
    if (m_Runtime == nullptr || subShaderIndex < 0 ||
        static_cast<size_t>(subShaderIndex) >= m_Runtime->subShaders.size())
        return nullptr;
    const ShaderLabSubShader& subShader = *m_Runtime->subShaders[subShaderIndex];
    for (size_t p = 0; p < subShader.passes.size(); ++p)
    {
        auto found = subShader.passes[p]->tags.find(kTagLightMode);
        if (found != subShader.passes[p]->tags.end() && found->second == kTagShadowCaster)
        {
            *passIndex = static_cast<int>(p);
            return subShader.passes[p].get();
        }
    }
    return nullptr;
}

int Shader::FindSubShaderWithTag(int32_t tagName, int32_t tagValue) const
{
    if (m_Runtime == nullptr)
        return -1;
    for (size_t i = 0; i < m_Runtime->subShaders.size(); ++i)
    {
        auto found = m_Runtime->subShaders[i]->tags.find(tagName);
        if (found != m_Runtime->subShaders[i]->tags.end() && found->second == tagValue)
            return static_cast<int>(i);
    }
    return -1;
}

bool Shader::GetSubProgramBlob(uint32_t n, const uint8_t** data, uint32_t* length) const
{
    return GetShaderProgramDataBlock(m_ProgramData, n, data, length);
}

int Shader::GetMaximumLOD() const
{
    return m_Runtime != nullptr ? m_Runtime->maximumLOD : -1;
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_Runtime == nullptr || m_Runtime->maximumLOD == lod)
        return;
    m_Runtime->maximumLOD = lod;
    ResolveActive(*m_Runtime, GetInstanceID());
}

int Shader::GetGlobalMaximumLOD()
{
    return gGlobalMaximumLOD;
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == gGlobalMaximumLOD)
        return;
    gGlobalMaximumLOD = lod;
    ResolveEveryShader();
}

const core::string& Shader::GetGlobalRenderPipeline()
{
    return GlobalRenderPipeline();
}

void Shader::SetGlobalRenderPipeline(const core::string& name)
{
    if (name == GlobalRenderPipeline())
        return;
    GlobalRenderPipeline() = name;
    ResolveEveryShader();
}

void Shader::ResolveEveryShader()
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
        if (ShaderLabShader* runtime = static_cast<Shader*>(object)->m_Runtime)
            ResolveActive(*runtime, object->GetInstanceID());
}

void Shader::QueueRevertToErrorShader(Shader* shader)
{
    gPendingReverts.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueSupportRecheck(Shader* shader)
{
    gPendingRechecks.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

size_t Shader::GetPendingRevertCount()
{
    return gPendingReverts.size();
}

void Shader::ProcessPendingShaderChanges()
{
    if (gPendingRechecks.empty() && gPendingReverts.empty())
        return;
    std::vector<int32_t> rechecks;
    rechecks.swap(gPendingRechecks);
    for (int32_t id : rechecks)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_Runtime == nullptr || shader->m_Runtime == gSharedRuntime)
            continue;
        // Subshaders with a pass left without variants are no longer supported.
        RemoveUnsupportedSubShaders(*shader->m_Runtime);
        auto& subShaders = shader->m_Runtime->subShaders;
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass =
                FindShadowCasterPass(*shader->m_Runtime, &shader->m_ShadowCasterPassIndex);
        if (subShaders.empty())
            gPendingReverts.push_back(id);
        else
            ResolveActive(*shader->m_Runtime, id);
    }
    std::vector<int32_t> reverts;
    reverts.swap(gPendingReverts);
    for (int32_t id : reverts)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_Runtime == nullptr || shader->m_Runtime == gSharedRuntime)
            continue;
        shader->DestroyOwnRuntimeShader();
        shader->m_Runtime = gSharedRuntime;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    Material::NotifyShaderDestroyed(nullptr);
}

Shader::BuiltinShaderLookup Shader::SetBuiltinShaderLookup(BuiltinShaderLookup lookup)
{
    const BuiltinShaderLookup previous = gBuiltinLookup;
    gBuiltinLookup = lookup;
    return previous;
}

Shader* Shader::GetErrorShader()
{
    if (gErrorShader != nullptr)
        return gErrorShader;
    Shader* shader = gBuiltinLookup != nullptr ? gBuiltinLookup(kErrorShaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    shader->BuildIfNeeded();
    gErrorShader = shader;
    gSharedRuntime = shader->m_Runtime;
    ShaderLabSubShader* subShader =
        gSharedRuntime != nullptr ? gSharedRuntime->GetActiveSubShader() : nullptr;
    SetErrorShaderPass(subShader != nullptr && !subShader->passes.empty() ? subShader->passes[0].get()
                                                                          : nullptr);
    return shader;
}

Shader* Shader::GetErrorShaderIfLoaded()
{
    return gErrorShader;
}

Shader* Shader::GetClearShader()
{
    if (gClearShader == nullptr && gBuiltinLookup != nullptr)
        gClearShader = gBuiltinLookup(kClearShaderName);
    return gClearShader;
}

ShaderLabShader* Shader::GetSharedRuntimeShader()
{
    return gSharedRuntime;
}

void Shader::ReleaseSharedRuntime()
{
    SetErrorShaderPass(nullptr);
    if (gSharedRuntime == nullptr)
        return;
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
    {
        Shader& shader = *static_cast<Shader*>(object);
        if (shader.m_Runtime == gSharedRuntime)
        {
            shader.m_Runtime = nullptr;
            shader.m_ShadowCasterPass = nullptr;
            shader.m_ShadowCasterPassIndex = 0;
        }
    }
    // The error shader being deleted is out of the object map already.
    if (gErrorShader != nullptr && gErrorShader->m_Runtime == gSharedRuntime)
        gErrorShader->m_Runtime = nullptr;
    DestroyShaderLabShader(gSharedRuntime);
    gSharedRuntime = nullptr;
}

void Shader::UnloadDefaultShaders()
{
    ReleaseSharedRuntime();
    gClearShader = nullptr;
}

template <class TransferFunction> void Shader::TransferBlob(TransferFunction& transfer)
{
    ShaderBlob blob;
    if constexpr (TransferFunction::IsWriting())
        if (m_BlobForWriting != nullptr)
            blob = *m_BlobForWriting;
    transfer.Transfer(blob.platforms, "platforms");
    transfer.Align();
    transfer.Transfer(blob.offsets, "offsets");
    transfer.Align();
    transfer.Transfer(blob.compressedLengths, "compressedLengths");
    transfer.Align();
    transfer.Transfer(blob.decompressedLengths, "decompressedLengths");
    transfer.Align();
    transfer.Transfer(blob.compressedBlob, "compressedBlob");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        m_ProgramData.clear();
        ReadShaderBlob(blob, RunningDeviceType(), m_ProgramData, m_ParsedForm->name.c_str());
    }
}

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        return;
    }
    // A shader already built gets a fresh parsed form to read into or to write.
    if (m_ParsedForm == nullptr)
        m_ParsedForm = std::make_unique<SerializedShader>();
    transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
    TransferBlob(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Shader)
