#include "Runtime/Shaders/ShaderLab.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Shaders/StereoConstantBuffers.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
ShaderLabPass* gErrorShaderPass = nullptr;

// The built-in stereo buffers the engine fills on devices that bind them itself: kind 2 when the size is
// the expected one, else 0 with a warning.
int32_t StereoBufferKind(const ProgramConstantBuffer& buffer, const std::string& name,
                         const ShaderBuildSource& shader)
{
    const int index = FindBuiltinStereoConstantBuffer(buffer.name);
    if (index != kStereoBufferGlobals && index != kStereoBufferEyeIndex && index != kStereoBufferEyeIndices &&
        index != kStereoBufferDrawCallInfo)
        return kConstantBufferOrdinary;
    const int32_t expected = GetBuiltinStereoConstantBuffers()[index].size;
    if (buffer.size == expected)
        return kConstantBufferEngine;
    WarningString(
        FormatString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo "
                     "rendering may not work.",
                     name.c_str(), expected, buffer.size, shader.name.c_str())
            .c_str());
    return kConstantBufferOrdinary;
}

int DeviceRenderer()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetRenderer() : kNullDeviceType;
}

void RegisterValues(ProgramParameterSet& parameters, const std::vector<SerializedVectorParameter>& vectors,
                    const std::vector<SerializedMatrixParameter>& matrices, int cb, int structIndex,
                    dynamic_array<int32_t>* used)
{
    for (const SerializedVectorParameter& v : vectors)
        parameters.AddVectorParam(v.name.c_str(), v.index, v.arraySize, v.type, v.dim, cb, structIndex, used);
    for (const SerializedMatrixParameter& m : matrices)
        parameters.AddMatrixParam(m.name.c_str(), m.index, m.arraySize, m.type, m.rowCount, 4, cb,
                                  structIndex, 0, used);
}

const char* ShaderNameForMessages(const ShaderBuildSource& shader)
{
    return shader.name.empty() ? "<unknown shader>" : shader.name.c_str();
}

float ResolveValue(const RenderStateValue& pair, const ShaderPropertySheet* sheet,
                   const ShaderPropertySheet* context)
{
    return pair.property == -1 ? pair.value : FindShaderFloatValue(pair.property, sheet, context);
}

uint8_t Clamp(float value, int low, int high)
{
    const int truncated = std::isnan(value) ? low : static_cast<int>(std::clamp(value, -1e9f, 1e9f));
    return static_cast<uint8_t>(std::clamp(truncated, low, high));
}
} // namespace

// ---- variants

ShaderLabSubProgram::ShaderLabSubProgram()
{
    std::fill(std::begin(channelAttributes), std::end(channelAttributes), -1);
}

ShaderLabSubProgram::~ShaderLabSubProgram()
{
    if (gpuProgram != nullptr && m_CreatedOn != nullptr)
        m_CreatedOn->ReleaseGpuProgram(gpuProgram);
    VELMO_DELETE(parameters, kMemShader);
}

bool CheckGpuProgramTypeUsable(int type)
{
    return IsGpuProgramTypeSkipped(MakeGpuProgramFactoryContext(DeviceRenderer()), type) == 0;
}

ShaderLabSubProgram* ShaderLabSubProgram::CreateFromSerialized(const SerializedSubProgram& record,
                                                               std::vector<int32_t>* usedProperties,
                                                               const ShaderBuildSource& shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (record.shaderHardwareTier >= 0 && record.shaderHardwareTier <= 2 &&
        record.shaderHardwareTier != caps.activeTier)
        return nullptr;
    if ((static_cast<uint32_t>(record.shaderRequirements) & ~caps.shaderCaps) != 0)
        return nullptr;
    if (record.blobIndex != kNoBlobIndex)
    {
        if (record.gpuProgramType != 0 && !CheckGpuProgramTypeUsable(record.gpuProgramType))
            return nullptr;
        const uint8_t* block = nullptr;
        uint32_t length = 0;
        const bool found = shader.programData != nullptr &&
                           GetShaderProgramDataBlock(*shader.programData, record.blobIndex, &block, &length);
        if (!found)
        {
            if (DeviceRenderer() != kNullDeviceType)
                WarningStringObject(FormatString("Failed to find expected binary shader data in '%s'.",
                                                 ShaderNameForMessages(shader))
                                        .c_str(),
                                    shader.instanceID);
        }
        else
        {
            const int blockType = GetBinaryProgramDataType(block, block + length);
            if (blockType != 0 && !CheckGpuProgramTypeUsable(blockType))
                return nullptr;
            if (std::unique_ptr<SerializedSubProgram> read = ReadBinaryProgramData(block, block + length))
                return CreateFromSerialized(*read, usedProperties, shader);
            WarningStringObject(FormatString("Failed to load GpuProgram from binary shader data in '%s'.",
                                             ShaderNameForMessages(shader))
                                    .c_str(),
                                shader.instanceID);
        }
    }
    if (!CheckGpuProgramTypeUsable(record.gpuProgramType))
        return nullptr;

    ShaderLabSubProgram* variant = VELMO_NEW(ShaderLabSubProgram, kMemShader)();
    variant->parameters = VELMO_NEW(ProgramParameterSet, kMemShader)();
    variant->keywords = record.keywords;
    variant->gpuProgramType = record.gpuProgramType;
    variant->code = record.code;
    variant->shaderName = shader.name;
    variant->usedProperties = usedProperties;
    for (const ShaderBindChannel& pair : record.channels.channels)
        // Sources outside the eight channels would index past the table: ignored.
        if (pair.source >= 0 && pair.source < kShaderChannelCount &&
            pair.target >= kFirstGenericAttributeTarget && pair.target <= kLastGenericAttributeTarget)
            variant->channelAttributes[pair.source] = pair.target - kFirstGenericAttributeTarget;
    if (variant->channelMask == 0)
        variant->channelMask = record.channels.sourceMap != 0 ? record.channels.sourceMap : 1;

    dynamic_array<int32_t> used(kMemShader);
    ProgramParameterSet& parameters = *variant->parameters;
    RegisterValues(parameters, record.vectorParams, record.matrixParams, -1, -1, &used);
    parameters.constantBuffers.resize_initialized(record.constantBuffers.size());
    variant->constantBufferUsage.assign(record.constantBuffers.size(), 0);
    for (size_t i = 0; i < record.constantBuffers.size(); ++i)
    {
        const SerializedConstantBuffer& source = record.constantBuffers[i];
        ProgramConstantBuffer& buffer = parameters.constantBuffers[i];
        buffer.name = FastPropertyName::InitId(source.name.c_str());
        buffer.size = (source.size + 15) & ~15;
        for (const SerializedBufferBinding& binding : record.constantBufferBindings)
            if (binding.name == source.name)
            {
                buffer.bindIndex = binding.index;
                break;
            }
        if (source.name.compare(0, 15, "VelmoInstancing") == 0)
            buffer.kind = kConstantBufferInstancing;
        else if (DeviceRenderer() == kGfxRendererMetal)
            buffer.kind = StereoBufferKind(buffer, source.name, shader);
        variant->constantBufferUsage[i] = buffer.kind;
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->UpdateConstantBuffer((static_cast<uint64_t>(static_cast<uint32_t>(buffer.size)) << 32) |
                                             static_cast<uint32_t>(buffer.name),
                                         nullptr, 0);
        RegisterValues(parameters, source.vectorParams, source.matrixParams, static_cast<int>(i), -1, &used);
        buffer.structs.resize_initialized(source.structParams.size());
        for (size_t j = 0; j < source.structParams.size(); ++j)
        {
            const SerializedStructParameter& s = source.structParams[j];
            ProgramStructParam& target = buffer.structs[j];
            target.name = FastPropertyName::InitId(s.name.c_str());
            target.index = s.index;
            target.structSize = s.structSize;
            target.arraySize = s.arraySize;
            RegisterValues(parameters, s.vectorMembers, s.matrixMembers, static_cast<int>(i),
                           static_cast<int>(j), &used);
        }
    }
    for (const SerializedTextureParameter& t : record.textureParams)
        parameters.AddTextureParam(t.name.c_str(), t.index, t.samplerIndex, t.multiSampled, t.dim, &used);
    if (static_cast<int>(parameters.textures.size()) > caps.maxTexUnits)
    {
        LogMessageOnce(
            FormatString("Shader '%s' uses %d texture parameters, more than the %d supported by the "
                         "current graphics device.",
                         ShaderNameForMessages(shader), static_cast<int>(parameters.textures.size()),
                         caps.maxTexUnits)
                .c_str(),
            kLogModeWarning, shader.instanceID);
        VELMO_DELETE(variant, kMemShader);
        return nullptr;
    }
    for (const SerializedUAVParameter& u : record.uavParams)
        parameters.AddUAVParam(u.name.c_str(), u.index, u.originalIndex, &used);
    if (static_cast<int>(parameters.uavs.size()) > caps.maxRandomWriteTargets && !parameters.uavs.empty())
    {
        LogMessageOnce(
            FormatString("Shader '%s' uses %d random write textures, more than the %d supported by the "
                         "current graphics device.",
                         ShaderNameForMessages(shader), static_cast<int>(parameters.uavs.size()),
                         caps.maxRandomWriteTargets)
                .c_str(),
            kLogModeWarning, shader.instanceID);
        VELMO_DELETE(variant, kMemShader);
        return nullptr;
    }
    for (const SerializedSamplerParameter& s : record.samplers)
        parameters.samplers.push_back((static_cast<uint64_t>(s.sampler) << 32) |
                                      static_cast<uint32_t>(s.bindPoint));
    for (const SerializedBufferBinding& b : record.bufferParams)
        parameters.AddBufferParam(b.name.c_str(), b.index, &used);
    parameters.Finalize();
    if (usedProperties != nullptr)
        for (int32_t id : used)
            if (std::find(usedProperties->begin(), usedProperties->end(), id) == usedProperties->end())
                usedProperties->push_back(id);
    return variant;
}

bool ShaderLabSubProgram::CreateGpuProgram(GfxDevice& device)
{
    if (gpuProgram != nullptr)
        return gpuProgram->IsSupported();
    if (creationFailed)
        return false;
    ProgramCreationOutput output;
    const core::string name(shaderName.c_str());
    output.shaderName = &name;
    output.channelMask = static_cast<int32_t>(channelMask);
    for (int i = 0; i < kShaderChannelCount; ++i)
        output.channelBindings[i] =
            channelAttributes[i] < 0 ? 0xFF : static_cast<uint8_t>(channelAttributes[i]);
    GpuProgram* program =
        device.CreateGpuProgram(gpuProgramType, code.data(), static_cast<uint32_t>(code.size()), output);
    if (program == nullptr || !program->IsSupported())
    {
        if (program != nullptr)
            device.ReleaseGpuProgram(program);
        creationFailed = true;
        return false;
    }
    gpuProgram = program;
    m_CreatedOn = &device;
    // A back end that reflects its own parameters describes them; that description replaces the record's.
    if (output.parameterSet != nullptr)
        *parameters = *output.parameterSet;
    if (output.channelMask != -1)
        channelMask = static_cast<uint32_t>(output.channelMask);
    code.clear();
    code.shrink_to_fit();
    return true;
}

// ---- stages

ShaderLabProgram::~ShaderLabProgram()
{
    for (ShaderLabSubProgram* variant : m_Variants)
        VELMO_DELETE(variant, kMemShader);
}

bool ShaderLabProgram::IsFailed(const ShaderKeywordSet& keywords) const
{
    return std::find(m_FailedKeywordSets.begin(), m_FailedKeywordSets.end(), keywords) !=
           m_FailedKeywordSets.end();
}

void ShaderLabProgram::AddFailedKeywords(const ShaderKeywordSet& keywords)
{
    if (!IsFailed(keywords))
        m_FailedKeywordSets.push_back(keywords);
}

ShaderLabSubProgram* ShaderLabProgram::FindSubProgram(const ShaderKeywordSet& requested) const
{
    ShaderLabSubProgram* best = nullptr;
    int bestScore = 0;
    for (ShaderLabSubProgram* variant : m_Variants)
    {
        if (IsFailed(variant->keywords))
            continue;
        int score = 0;
        for (int w = 0; w < 4; ++w)
            score += std::popcount(variant->keywords.words[w] & requested.words[w]) -
                     16 * std::popcount(variant->keywords.words[w] & ~requested.words[w]);
        if (best == nullptr || score > bestScore)
        {
            best = variant;
            bestScore = score;
        }
    }
    return best;
}

ShaderLabSubProgram* ShaderLabProgram::GetSubProgram(GfxDevice& device, const ShaderKeywordSet& requested,
                                                     ShaderKeywordSet* failedVariantKeywords, int* status)
{
    *status = kSubProgramFound;
    const std::array<uint64_t, 4> key = {requested.words[0], requested.words[1], requested.words[2],
                                         requested.words[3]};
    auto cached = m_Cache.find(key);
    if (cached != m_Cache.end())
        return cached->second;
    ShaderLabSubProgram* variant = FindSubProgram(requested);
    if (variant != nullptr && !variant->CreateGpuProgram(device) && device.GetRenderer() != kNullDeviceType)
    {
        AddFailedKeywords(requested);
        AddFailedKeywords(variant->keywords);
        if (failedVariantKeywords != nullptr)
            *failedVariantKeywords = variant->keywords;
        *status = kSubProgramCreationFailed;
        return nullptr;
    }
    m_Cache[key] = variant;
    return variant;
}

int ShaderLabProgram::RemoveFailedVariants(GfxDevice& device)
{
    int removed = 0;
    for (size_t i = 0; i < m_Variants.size();)
        if (IsFailed(m_Variants[i]->keywords))
        {
            VELMO_DELETE(m_Variants[i], kMemShader);
            m_Variants.erase(m_Variants.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
        else
            ++i;
    if (removed != 0)
        m_Cache.clear();
    return removed;
}

// ---- render state

ShaderLabPassRenderState::ShaderLabPassRenderState()
{
    for (auto& target : blend)
    {
        target[0].value = target[2].value = 1.0f; // source factors one
        target[6].value = 15.0f;                  // all colour channels
    }
    for (auto& op : stencilOps)
        op[0].value = 8.0f; // comparison "always"
}

float FindShaderFloatValue(int32_t property, const ShaderPropertySheet* sheet,
                           const ShaderPropertySheet* context)
{
    FastPropertyName id;
    id.index = property;
    for (const ShaderPropertySheet* source : {sheet, context})
        if (source != nullptr && source->FindProperty(id, kShaderPropFloat) >= 0)
            return source->GetFloat(id);
    return 0.0f;
}

ResolvedRenderState ResolveRenderState(const ShaderLabPassRenderState& state,
                                       const ShaderPropertySheet* sheet, const ShaderPropertySheet* context)
{
    auto value = [&](const RenderStateValue& pair) { return ResolveValue(pair, sheet, context); };
    ResolvedRenderState out;
    const int targets = state.separateBlend ? 8 : 1;
    out.blend.separateTargets = state.separateBlend ? 1 : 0;
    for (int t = 0; t < targets; ++t)
    {
        const RenderStateValue* pairs = state.blend[t];
        GfxBlendTarget& target = out.blend.targets[t];
        target.srcColor = Clamp(value(pairs[0]), 0, 10);
        target.dstColor = Clamp(value(pairs[1]), 0, 10);
        target.srcAlpha = Clamp(value(pairs[2]), 0, 10);
        target.dstAlpha = Clamp(value(pairs[3]), 0, 10);
        target.colorOp = Clamp(value(pairs[4]), 0, 35);
        target.alphaOp = Clamp(value(pairs[5]), 0, 35);
        target.writeMask = Clamp(value(pairs[6]), 0, 15);
    }
    out.blend.alphaToMask = value(state.alphaToMask) != 0.0f ? 1 : 0;
    out.depth.depthWrite = value(state.zWrite) != 0.0f ? 1 : 0;
    out.depth.depthFunc = Clamp(value(state.zTest), 0, 8);
    const int cull = Clamp(value(state.cull), 0, 2);
    out.raster.cullMode = cull;
    out.raster.depthBias = static_cast<int32_t>(value(state.offsetUnits));
    out.raster.slopeScaledDepthBias = value(state.offsetFactor);
    out.raster.depthClip = Clamp(value(state.depthClip), 0, 1);
    out.stencil.readMask = static_cast<uint8_t>(static_cast<int>(value(state.stencilReadMask)));
    out.stencil.writeMask = static_cast<uint8_t>(static_cast<int>(value(state.stencilWriteMask)));
    auto unset = [](const RenderStateValue* op)
    {
        return op[0].property == -1 && op[0].value == 8.0f && op[1].property == -1 && op[1].value == 0.0f &&
               op[2].property == -1 && op[2].value == 0.0f && op[3].property == -1 && op[3].value == 0.0f;
    };
    const RenderStateValue* generic = state.stencilOps[0];
    const RenderStateValue* front = state.stencilOps[1];
    const RenderStateValue* back = state.stencilOps[2];
    if (!unset(generic))
    {
        front = cull == 1 ? state.stencilOps[1] : generic;
        back = cull == 2 ? state.stencilOps[2] : generic;
    }
    auto apply = [&](const RenderStateValue* op, uint8_t& func, uint8_t& pass, uint8_t& fail, uint8_t& zFail)
    {
        if (unset(op))
            return;
        func = Clamp(value(op[0]), 0, 8);
        pass = Clamp(value(op[1]), 0, 7);
        fail = Clamp(value(op[2]), 0, 7);
        zFail = Clamp(value(op[3]), 0, 7);
        out.stencil.enabled = 1;
    };
    apply(front, out.stencil.frontFunc, out.stencil.frontPass, out.stencil.frontFail,
          out.stencil.frontDepthFail);
    apply(back, out.stencil.backFunc, out.stencil.backPass, out.stencil.backFail, out.stencil.backDepthFail);
    out.stencilRef = static_cast<int32_t>(std::trunc(value(state.stencilRef)));
    return out;
}

// ---- passes

ShaderLabPass::ShaderLabPass() = default;
ShaderLabPass::~ShaderLabPass() = default;

ShaderLabPass::Selection ShaderLabPass::SelectSubPrograms(GfxDevice& device, const ShaderKeywordSet& keywords,
                                                          ShaderLabSubProgram* out[kShaderStageCount])
{
    m_Attempts = 0;
    if (failed)
        return kVariantsFailed;
    bool anyFailure = false;
    for (;;)
    {
        bool restart = false;
        for (int stage = 0; stage < kShaderStageCount && !restart; ++stage)
        {
            out[stage] = nullptr;
            if (stages[stage] == nullptr)
                continue;
            int status;
            ShaderKeywordSet failedKeywords;
            out[stage] = stages[stage]->GetSubProgram(device, keywords, &failedKeywords, &status);
            if (status != kSubProgramCreationFailed)
                continue;
            anyFailure = true;
            for (auto& other : stages)
                if (other != nullptr)
                {
                    other->AddFailedKeywords(keywords);
                    other->AddFailedKeywords(failedKeywords);
                }
            std::fill(out, out + kShaderStageCount, nullptr);
            if (++m_Attempts >= kMaxVariantAttempts)
                return kVariantsFailed;
            restart = true;
        }
        if (restart)
            continue;
        if (anyFailure)
        {
            // Variants whose keyword sets failed in any stage are dropped from every stage.
            int removed = 0;
            for (auto& stage : stages)
                if (stage != nullptr)
                {
                    for (auto& other : stages)
                        if (other != nullptr && other != stage)
                            for (const ShaderKeywordSet& set : other->GetFailedKeywordSets())
                                stage->AddFailedKeywords(set);
                    removed += stage->RemoveFailedVariants(device);
                    if (stage->GetVariantCount() == 0)
                        failed = true;
                }
            if (failed)
                return kVariantsFailed;
            if (removed != 0 && ++m_Attempts < kMaxVariantAttempts)
            {
                anyFailure = false;
                continue;
            }
        }
        break;
    }
    if (out[kShaderStageVertex] == nullptr && out[kShaderStageFragment] != nullptr &&
        out[kShaderStageFragment]->gpuProgram != nullptr &&
        out[kShaderStageFragment]->gpuProgram->m_Kind == 6)
        return kNoVertexProgram;
    return kSelected;
}

void SetPassShaders(GfxDevice& device, ShaderLabSubProgram* const variants[kShaderStageCount],
                    const ShaderPropertySheet* sheet, const ShaderPropertySheet* context)
{
    GfxShaderStages stages;
    for (int stage = 1; stage < kShaderStageCount; ++stage)
        if (variants[stage] != nullptr && variants[stage]->gpuProgram != nullptr)
        {
            stages.programs[stage - 1] = variants[stage]->gpuProgram;
            stages.parameters[stage - 1] = variants[stage]->parameters;
        }
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device);
    if (threadable == nullptr)
    {
        device.SetShadersMainThread(stages, sheet, context);
        return;
    }
    BuiltinShaderParamValues builtins;
    device.GetBuiltinParamValues(builtins);
    dynamic_array<uint8_t> values[kGfxShaderStageCount];
    const uint8_t* buffers[kGfxShaderStageCount] = {};
    uint32_t sizes[kGfxShaderStageCount] = {};
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        if (stages.programs[stage] == nullptr || stages.parameters[stage] == nullptr)
            continue;
        stages.parameters[stage]->WriteValues(sheet, context, &builtins, values[stage], 0, nullptr, nullptr);
        buffers[stage] = values[stage].data();
        sizes[stage] = static_cast<uint32_t>(values[stage].size());
    }
    threadable->SetShadersThreadable(stages, buffers, sizes);
}

int ShaderLabPass::ApplyPass(GfxDevice& device, const ShaderPropertySheet* sheet, ShaderPassContext& context,
                             Shader* shader, ShaderLabSubProgram** chosen, int32_t stateKey,
                             PreparedGrabs* preparedGrabs)
{
    device.AddSetPassCall();
    ShaderLabSubProgram* variants[kShaderStageCount] = {};
    if (type != 0)
    {
        if (type == kSerializedPassGrab)
        {
            if (preparedGrabs != nullptr)
                GrabPasses::ApplyPrepared(*preparedGrabs, *this, context);
            else
                GrabPasses::Grab(*this, context);
        }
        if (chosen != nullptr)
            std::fill(chosen, chosen + kShaderStageCount, nullptr);
        return -1;
    }
    ShaderLabPass* statePass = this;
    const Selection selection = SelectSubPrograms(device, context.keywords, variants);
    if (selection != kSelected)
    {
        std::fill(variants, variants + kShaderStageCount, nullptr);
        ShaderLabPass* errorPass = GetErrorShaderPass();
        // Without an error shader nothing can be drawn in this pass's place: the draw is skipped.
        if (errorPass == nullptr || errorPass == this)
        {
            if (chosen != nullptr)
                std::fill(chosen, chosen + kShaderStageCount, nullptr);
            return -1;
        }
        for (int stage = 0; stage < kShaderStageCount; ++stage)
            if (errorPass->stages[stage] != nullptr && errorPass->stages[stage]->GetVariantCount() != 0)
            {
                variants[stage] = errorPass->stages[stage]->GetVariant(0);
                variants[stage]->CreateGpuProgram(device);
            }
        statePass = errorPass;
        stateKey = 0;
        if (shader != nullptr)
        {
            if (selection == kVariantsFailed)
                Shader::QueueSupportRecheck(shader);
            else
                Shader::QueueRevertToErrorShader(shader);
        }
    }
    if (chosen != nullptr)
        std::copy(variants, variants + kShaderStageCount, chosen);
    SetPassShaders(device, variants, sheet, &context.properties);
    const StateObjects objects = statePass->GetStateObjects(device, stateKey, sheet, &context.properties);
    device.SetBlendState(objects.blend);
    device.SetDepthState(objects.depth);
    device.SetRasterState(objects.raster);
    if (context.flag != 0)
        device.SetStencilState(objects.stencil, objects.stencilRef);
    return variants[kShaderStageVertex] != nullptr
               ? static_cast<int>(variants[kShaderStageVertex]->channelMask)
               : -1;
}

ShaderLabShader::ShaderLabShader() = default;

void SetErrorShaderPass(ShaderLabPass* pass)
{
    gErrorShaderPass = pass;
}

ShaderLabPass* GetErrorShaderPass()
{
    return gErrorShaderPass;
}
