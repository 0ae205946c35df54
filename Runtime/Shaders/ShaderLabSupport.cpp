// What of a built shader the device runs (light modes, pass support, removal of passes and subshaders), which
// subshader it uses (level of detail, render pipeline, render paths, queue) and the subshader copies that
// fallbacks append.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct NamedQueue
{
    const char* name;
    int32_t queue;
};
const NamedQueue kNamedQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};
constexpr int32_t kDefaultQueue = 2000;

// The render path of each light mode, in ShaderPassType order.
constexpr int8_t kLightModeRenderPath[kShaderPassTypeCount] = {-1,
                                                               kRenderPathVertexLit,
                                                               kRenderPathVertexLitLightmaps,
                                                               kRenderPathVertexLitLightmaps,
                                                               kRenderPathForward,
                                                               kRenderPathForward,
                                                               kRenderPathPrePass,
                                                               kRenderPathPrePass,
                                                               -1,
                                                               -1,
                                                               kRenderPathDeferred,
                                                               -1,
                                                               kRenderPathMotionVectors,
                                                               -1,
                                                               -1};
// Render paths that light an object: vertex-lit, forward, pre-pass.
constexpr uint32_t kLitRenderPaths =
    (1u << kRenderPathVertexLit) | (1u << kRenderPathForward) | (1u << kRenderPathPrePass);

std::string UpperAscii(const core::string& text)
{
    std::string upper(text.c_str());
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Whether the text of a tag's value, upper-cased, contains the word.
bool TagTextContains(const std::map<int32_t, int32_t>& tags, int32_t tag, const char* word)
{
    auto found = tags.find(tag);
    return found != tags.end() &&
           UpperAscii(ShaderTagMap::GetTagName(found->second)).find(word) != std::string::npos;
}

bool HasVariants(const std::unique_ptr<ShaderLabProgram>& stage)
{
    return stage != nullptr && stage->GetVariantCount() != 0;
}

// Whether the device has the blend state: separate targets, min/max, logical and advanced operations.
bool IsBlendSupported(const GfxBlendDesc& blend)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (blend.separateTargets != 0 && !caps.hasSeparateMRTBlendStates)
        return false;
    const int targets = blend.separateTargets != 0 ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const int colour = blend.targets[t].colorOp, alpha = blend.targets[t].alphaOp;
        const auto isMinMax = [](int op) { return op == 3 || op == 4; };
        const auto isLogical = [](int op) { return op >= 5 && op <= 20; };
        const auto isAdvanced = [](int op) { return op >= 21 && op <= 35; };
        if ((isMinMax(colour) || isMinMax(alpha)) && !caps.hasBlendMinMax)
            return false;
        if (isLogical(colour) && !caps.hasBlendLogicOps)
            return false;
        if (isAdvanced(colour) && (alpha != colour || !caps.hasBlendAdvanced))
            return false;
        if (isAdvanced(alpha) && alpha != colour)
            return false;
    }
    return true;
}

// The subshader's "Queue" tag into *queue; false (the error logged with the shader's name, or "Unknown", and
// instance id) for a text that names no queue, false without a tag (nothing logged, *queue unchanged).
bool ReadQueueTag(const ShaderLabSubShader& subShader, const char* shaderName, int instanceID, int32_t* queue)
{
    auto tag = subShader.tags.find(kTagQueue);
    if (tag == subShader.tags.end())
        return false;
    const core::string text = ShaderTagMap::GetTagName(tag->second);
    if (ParseRenderQueue(text.c_str(), queue))
        return true;
    ErrorStringObject(FormatString("Shader %s uses undefined Queue: '%s'",
                                   shaderName != nullptr && shaderName[0] != 0 ? shaderName : "Unknown",
                                   text.c_str())
                          .c_str(),
                      instanceID);
    return false;
}
} // namespace

int GetLightModeRenderPath(int lightMode)
{
    return lightMode >= 0 && lightMode < kShaderPassTypeCount ? kLightModeRenderPath[lightMode] : -1;
}

void ShaderLabPass::ResolveLightModeAndFlags()
{
    lightMode = kPassAlways;
    auto found = tags.find(kTagLightMode);
    if (found != tags.end())
    {
        lightMode = kPassNeverExecuted;
        for (int type = 0; type < kShaderPassTypeCount; ++type)
            if (ShaderTagMap::GetPassTypeTagID(static_cast<ShaderPassType>(type)) == found->second)
            {
                lightMode = type;
                break;
            }
    }
    passFlags = 0;
    if (TagTextContains(tags, kTagRequireOptions, "SOFTVEGETATION"))
        passFlags |= kPassFlagSoftVegetation;
    if (TagTextContains(tags, kTagPassFlags, "ONLYDIRECTIONAL"))
        passFlags |= kPassFlagOnlyDirectional;
}

bool ShaderLabPass::IsSupported(const char* shaderName, const ShaderPropertySheet* defaults) const
{
    if (type == kSerializedPassUse)
        return false;
    if (type == kSerializedPassGrab)
        return GetGraphicsCaps().npotSupport > 0;
    if (!HasVariants(stages[kShaderStageVertex]))
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, name.c_str());
        return false;
    }
    if (!HasVariants(stages[kShaderStageFragment]))
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, name.c_str());
        return false;
    }
    if (failed)
        return false;
    return IsBlendSupported(ResolveRenderState(state, defaults, nullptr).blend);
}

bool ShaderLabSubShader::RemoveUnsupportedPasses(const char* shaderName, const ShaderPropertySheet* defaults)
{
    uint32_t removedPaths = 0, removedModes = 0;
    bool removedAny = false;
    for (size_t i = 0; i < passes.size();)
    {
        ShaderLabPass& pass = *passes[i];
        pass.ResolveLightModeAndFlags();
        if (pass.IsSupported(shaderName, defaults))
        {
            ++i;
            continue;
        }
        // Without its vertex-lit or untagged pass the subshader draws nothing sensible.
        if (pass.tags.find(kTagLightMode) == pass.tags.end() || pass.lightMode == kPassVertex ||
            pass.lightMode == kPassVertexLM || pass.lightMode == kPassVertexLMRGBM)
            return false;
        const int path = GetLightModeRenderPath(pass.lightMode);
        if (path >= 0)
            removedPaths |= 1u << path;
        removedModes |= 1u << pass.lightMode;
        passes.erase(passes.begin() + static_cast<std::ptrdiff_t>(i));
        removedAny = true;
    }
    if (removedAny)
    {
        // No render path is left half served.
        passes.erase(std::remove_if(passes.begin(), passes.end(),
                                    [&](const std::shared_ptr<ShaderLabPass>& pass)
                                    {
                                        const int path = GetLightModeRenderPath(pass->lightMode);
                                        return (path >= 0 && (removedPaths & (1u << path)) != 0) ||
                                               (removedModes & (1u << pass->lightMode)) != 0;
                                    }),
                     passes.end());
        if (shadowCasterPass >= 0)
        {
            shadowCasterPass = -1;
            for (size_t p = 0; p < passes.size() && shadowCasterPass < 0; ++p)
                if (passes[p]->lightMode == kPassShadowCaster)
                    shadowCasterPass = static_cast<int32_t>(p);
        }
    }
    if (passes.size() == 1 && passes[0]->type == kSerializedPassGrab)
        passes.clear();
    if (passes.empty())
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    return true;
}

void ShaderLabSubShader::ResolveTagsAndFlags(const char* shaderName, int instanceID)
{
    renderPathMask = 0;
    hasForwardAdd = forwardBaseOnlyDirectional = forwardAddShadows = isLit = false;
    bool hasAlways = false;
    shadowCasterPass = -1;
    const ShaderKeywordSet shadowKeywords = []
    {
        ShaderKeywordSet set;
        for (int keyword = 5; keyword <= 7; ++keyword) // SHADOWS_DEPTH, SHADOWS_SCREEN, SHADOWS_CUBE
            set.Enable(keyword);
        return set;
    }();
    for (size_t p = 0; p < passes.size(); ++p)
    {
        const ShaderLabPass& pass = *passes[p];
        const int path = GetLightModeRenderPath(pass.lightMode);
        if (path >= 0)
            renderPathMask |= 1u << path;
        if ((renderPathMask & kLitRenderPaths) != 0)
            isLit = true;
        if (pass.lightMode == kPassAlways)
            hasAlways = true;
        if (pass.lightMode == kPassForwardBase &&
            (pass.passFlags & ShaderLabPass::kPassFlagOnlyDirectional) != 0)
            forwardBaseOnlyDirectional = true;
        if (pass.lightMode == kPassForwardAdd)
        {
            hasForwardAdd = true;
            bool shadows = pass.tags.find(kTagShadowSupport) != pass.tags.end();
            for (const auto& stage : pass.stages)
                for (size_t v = 0; stage != nullptr && v < stage->GetVariantCount() && !shadows; ++v)
                    for (int w = 0; w < 4 && !shadows; ++w)
                        shadows = (stage->GetVariant(v)->keywords.words[w] & shadowKeywords.words[w]) != 0;
            if (shadows)
                forwardAddShadows = true;
        }
        if (pass.lightMode == kPassShadowCaster && shadowCasterPass < 0)
            shadowCasterPass = static_cast<int32_t>(p);
    }
    if (renderPathMask == 0 && hasAlways)
        renderPathMask = (1u << kRenderPathVertexLit) | (1u << kRenderPathForward);
    if (GetTag(kTagForceNoShadowCasting) == kTagTrue)
        castsShadows = false;
    queue = -1;
    ReadQueueTag(*this, shaderName, instanceID, &queue);
}

bool ParseRenderQueue(const char* text, int32_t* queue)
{
    if (text == nullptr)
        return false;
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (const NamedQueue& named : kNamedQueues)
    {
        const size_t length = std::strlen(named.name);
        if (upper.compare(0, length, named.name) != 0)
            continue;
        if (upper.size() == length)
        {
            *queue = named.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        if (end != rest && offset > -100000 && offset < 100000)
        {
            *queue = named.queue + static_cast<int32_t>(offset);
            return true;
        }
    }
    return false;
}

ShaderLabSubShader* ShaderLabSubShader::CopySharingPasses() const
{
    ShaderLabSubShader* copy = new ShaderLabSubShader();
    copy->passes = passes;
    copy->tags = tags;
    copy->lod = lod;
    copy->castsShadows = castsShadows;
    copy->shadowCasterPass = shadowCasterPass;
    return copy;
}

int ShaderLabShader::RemoveUnsupportedSubShaders()
{
    int removed = 0;
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (subShaders[i]->RemoveUnsupportedPasses(name.c_str(), &defaults))
            continue;
        removedSubShaders.push_back(std::move(subShaders[i]));
        subShaders.erase(subShaders.begin() + static_cast<std::ptrdiff_t>(i));
        ++removed;
    }
    if (activeSubShader >= static_cast<int>(subShaders.size()))
        activeSubShader = 0;
    return removed;
}

void ShaderLabShader::DestroyRemovedSubShaders()
{
    RemoveUnsupportedSubShaders();
    removedSubShaders.clear();
}

int RemoveUnsupportedSubShaders(ShaderLabShader& shader)
{
    const int removed = shader.RemoveUnsupportedSubShaders();
    shader.removedSubShaders.clear();
    return removed;
}

int32_t ShaderLabShader::GetTag(int32_t tagName, bool activeSubShaderOnly) const
{
    if (activeSubShaderOnly)
    {
        const ShaderLabSubShader* active = GetActiveSubShader();
        return active != nullptr ? active->GetTag(tagName) : 0;
    }
    for (const auto& subShader : subShaders)
        if (const int32_t value = subShader->GetTag(tagName))
            return value;
    return 0;
}

const std::string* ShaderLabShader::GetDependency(const std::string& dependencyName) const
{
    for (const auto& [dependency, shaderName] : dependencies)
        if (dependency == dependencyName)
            return &shaderName;
    return nullptr;
}

int32_t ShaderLabShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= subShaders.size() || subShaders[index]->queue == -1)
        return defaultQueue;
    return subShaders[index]->queue;
}

ShaderPropertySheet* ShaderLabShader::CreateDefaultProperties(MemLabelId label) const
{
    return VELMO_NEW(ShaderPropertySheet, label)(label, defaults);
}

void ShaderLabShader::ResolveActiveSubShader(int globalMaximumLOD, const core::string& renderPipeline,
                                             int instanceID)
{
    isLit = false;
    for (const auto& subShader : subShaders)
    {
        for (const auto& pass : subShader->passes)
            pass->ResolveLightModeAndFlags();
        subShader->ResolveTagsAndFlags(name.c_str(), instanceID);
        isLit = isLit || subShader->isLit;
    }
    const int limit = maximumLOD == -1 ? globalMaximumLOD : maximumLOD;
    auto eligible = [&](const ShaderLabSubShader& subShader)
    {
        if (subShader.passes.empty() || subShader.lod > limit)
            return false;
        auto pipeline = subShader.tags.find(kTagRenderPipeline);
        return pipeline == subShader.tags.end() ||
               ShaderTagMap::GetTagName(pipeline->second) == renderPipeline;
    };
    activeSubShader = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        maskedSubShader[path] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (!eligible(*subShaders[i]))
                continue;
            if (activeSubShader == -1)
                activeSubShader = static_cast<int>(i);
            if ((subShaders[i]->renderPathMask & (1u << path)) != 0)
            {
                maskedSubShader[path] = static_cast<int32_t>(i);
                break;
            }
        }
        // A path served only by a later subshader than an earlier path is given up (the lightmapped
        // vertex-lit path aside).
        if (path != kRenderPathVertexLitLightmaps && maskedSubShader[path] != -1)
            for (int earlier = 0; earlier < path; ++earlier)
                if (maskedSubShader[earlier] != -1 && maskedSubShader[earlier] < maskedSubShader[path])
                {
                    maskedSubShader[path] = -1;
                    break;
                }
    }
    if (activeSubShader == -1)
        activeSubShader = 0;
    defaultQueue = kDefaultQueue;
    ignoreProjector = false;
    batchingMode = 0;
    const ShaderLabSubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    ignoreProjector = active->GetTag(kTagIgnoreProjector) == kTagTrue;
    const int32_t batching = active->GetTag(kTagDisableBatching);
    batchingMode = batching == kTagTrue ? 1 : batching == kTagLodFading ? 2 : 0;
    if (!ReadQueueTag(*active, name.c_str(), instanceID, &defaultQueue))
        defaultQueue = kDefaultQueue;
}
