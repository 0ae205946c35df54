#include "Runtime/Shaders/ShaderVariantCollection.h"
#include <cstring>
#include <set>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
// The warm-up triangle's vertices: position, normal, colour, texture coordinates 0 and 1, tangent.
constexpr ShaderChannelMask kWarmupChannels = 159;
constexpr uint32_t kWarmupVertexStride = 60;
constexpr uint32_t kWarmupVertexCount = 3;

ShaderWarmupStats gStats;

MeshVertexFormat& GetWarmupVertexFormat()
{
    ChannelInfo layout[kShaderChannelCount];
    BuildSingleStreamChannelLayout(kWarmupChannels, kDefaultChannelFormats, layout);
    return *GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
}

// Opens a frame when the device is outside one and restores the device's matrices and frame on leaving; a
// device that cannot render now leaves `active` false.
class WarmupBracket
{
  public:
    explicit WarmupBracket(GfxDevice& device) : m_Device(device)
    {
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            m_OpenedFrame = true;
        }
        if (!device.IsValidState())
            return;
        active = true;
        m_World = device.GetWorldMatrix();
        m_View = device.GetViewMatrix();
        m_Projection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        // The null device draws nothing: no triangle is taken.
        if (device.GetRenderer() == kGfxRendererNull)
            return;
        DynamicVBO& vbo = device.GetDynamicVBO();
        if (vbo.GetChunk(kWarmupVertexStride, kWarmupVertexCount, 0, 0, kGfxPrimitiveTriangleStrip, &chunk))
        {
            std::memset(chunk.vertices, 0, kWarmupVertexStride * kWarmupVertexCount);
            vbo.ReleaseChunk(chunk, kWarmupVertexCount, 0);
            hasTriangle = true;
        }
    }
    ~WarmupBracket()
    {
        if (active)
        {
            m_Device.SetWorldMatrix(m_World);
            m_Device.SetViewMatrix(m_View);
            m_Device.SetProjectionMatrix(m_Projection);
        }
        if (m_OpenedFrame)
            m_Device.EndFrame();
    }
    WarmupBracket(const WarmupBracket&) = delete;
    WarmupBracket& operator=(const WarmupBracket&) = delete;

    bool active = false;
    bool hasTriangle = false;
    DynamicVBOChunkHandle chunk;

  private:
    GfxDevice& m_Device;
    bool m_OpenedFrame = false;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Applies the pass with the context's keywords and draws the triangle with it; 1 when applied.
int WarmupVariant(Shader& shader, ShaderLabPass& pass, ShaderPassContext& context, GfxDevice& device,
                  WarmupBracket& bracket)
{
    ShaderLabSubProgram* chosen[kShaderStageCount] = {};
    ShaderLabShader* runtime = shader.GetShaderLabShader();
    const int channels =
        pass.ApplyPass(device, runtime != nullptr ? &runtime->defaults : nullptr, context, &shader, chosen);
    if (channels == -1)
        return 0;
    ++gStats.variantsApplied;
    if (bracket.hasTriangle)
    {
        VertexDeclaration* declaration = GetWarmupVertexFormat().GetVertexDeclaration(
            device, static_cast<ShaderChannelMask>(channels), nullptr, false);
        device.GetDynamicVBO().DrawChunk(bracket.chunk, static_cast<uint32_t>(channels), declaration, nullptr,
                                         0);
        ++gStats.draws;
    }
    return 1;
}

ShaderPassContext MakeWarmupContext()
{
    return gSharedPassContext != nullptr ? ShaderPassContext(*gSharedPassContext) : ShaderPassContext();
}
} // namespace

int32_t GetShaderLabPassType(const ShaderLabPass& pass)
{
    auto found = pass.tags.find(kTagLightMode);
    if (found == pass.tags.end())
        return kPassAlways;
    for (int type = 0; type < kShaderPassTypeCount; ++type)
        if (ShaderTagMap::GetPassTypeTagID(static_cast<ShaderPassType>(type)) == found->second)
            return type;
    return kShaderPassTypeCount;
}

ShaderWarmupStats GetShaderWarmupStats()
{
    return gStats;
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    WarmupBracket bracket(device);
    if (!bracket.active)
        return;
    ShaderPassContext context = MakeWarmupContext();
    const int maximumLOD = Shader::GetGlobalMaximumLOD();
    for (const auto& [reference, info] : m_Shaders)
    {
        Shader* shader = reference.Get();
        ShaderLabShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
        if (runtime == nullptr)
            continue;
        for (const ShaderVariantInfo& variant : info.variants)
        {
            if (variant.passType < 0 || variant.passType >= kShaderPassTypeCount)
                continue;
            for (const auto& subShader : runtime->subShaders)
            {
                if (subShader->lod > maximumLOD)
                    continue;
                for (const auto& pass : subShader->passes)
                {
                    if (GetShaderLabPassType(*pass) != variant.passType || pass->type != 0)
                        continue;
                    context.keywords = variant.keywords;
                    WarmupVariant(*shader, *pass, context, device, bracket);
                }
            }
        }
    }
}

void WarmupPreloadedShaderCollections(const std::vector<PPtr<ShaderVariantCollection>>& collections)
{
    for (const PPtr<ShaderVariantCollection>& reference : collections)
        if (ShaderVariantCollection* collection = reference.Get())
            collection->WarmUp();
}

void WarmupAllShaders()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const uint64_t start = GetClock().GetTicks();
    WarmupBracket bracket(device);
    if (!bracket.active)
        return;
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Shader>(), shaders, false);
    std::set<const ShaderLabPass*> visitedPasses;
    std::set<const ShaderLabProgram*> visitedPrograms;
    int shaderCount = 0, total = 0;
    for (Object* object : shaders)
    {
        Shader& shader = *static_cast<Shader*>(object);
        ShaderLabShader* runtime = shader.GetShaderLabShader();
        if (runtime == nullptr)
            continue;
        ShaderPassContext context = MakeWarmupContext();
        int combinations = 0;
        for (const auto& subShader : runtime->subShaders)
            for (const auto& pass : subShader->passes)
            {
                if (pass->type != 0 || !visitedPasses.insert(pass.get()).second)
                    continue;
                const ShaderLabProgram* vertex = pass->stages[kShaderStageVertex].get();
                const ShaderLabProgram* fragment = pass->stages[kShaderStageFragment].get();
                const ShaderLabProgram* walked = nullptr;
                if (vertex != nullptr && fragment != nullptr)
                    walked = vertex->GetVariantCount() > fragment->GetVariantCount() ? vertex : fragment;
                else
                    walked = vertex != nullptr ? vertex : fragment;
                if (walked == nullptr)
                {
                    ++combinations;
                    continue;
                }
                if (!visitedPrograms.insert(walked).second)
                    continue;
                for (size_t i = 0; i < walked->GetVariantCount(); ++i)
                {
                    context.keywords = walked->GetVariant(i)->keywords;
                    combinations += WarmupVariant(shader, *pass, context, device, bracket);
                }
            }
        ++shaderCount;
        total += combinations;
    }
    if (bracket.hasTriangle)
    {
        const double seconds = static_cast<double>(TicksToNanoseconds(GetClock().GetTicks() - start)) / 1e9;
        PrintConsole("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, total, seconds);
    }
}

template <class TransferFunction> void ShaderVariantInfo::Transfer(TransferFunction& transfer)
{
    // A safe read of data without the field keeps the set: the text starts as the set's own.
    core::string text(kMemString);
    if constexpr (!TransferFunction::IsReading() || TransferFunction::IsSafeReadTransfer())
        KeywordSetToString(keywords, text);
    transfer.Transfer(text, "keywords");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        KeywordSetFromString(text.c_str(), keywords);
    transfer.Transfer(passType, "passType");
}

template <class TransferFunction> void ShaderVariantShaderInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(variants, "variants");
}

template <class TransferFunction> void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Keys are remapped into a new map (a key's place follows its instance id).
        ShaderMap remapped;
        for (auto& [reference, info] : m_Shaders)
        {
            PPtr<Shader> key = reference;
            transfer.Transfer(key, "first");
            remapped.emplace(key, std::move(info));
        }
        m_Shaders.swap(remapped);
        return;
    }
    else
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)
