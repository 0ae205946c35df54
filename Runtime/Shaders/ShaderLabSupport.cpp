// Which subshader a built shader uses: level of detail, render pipeline, queue; and the subshader copies that
// fallbacks append.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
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
} // namespace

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
    return copy;
}

void ShaderLabShader::ResolveActiveSubShader(int globalMaximumLOD, const core::string& renderPipeline,
                                             int instanceID)
{
    const int limit = maximumLOD == -1 ? globalMaximumLOD : maximumLOD;
    const int32_t pipelineTag = ShaderTagMap::GetTagID("RenderPipeline");
    const int32_t queueTag = ShaderTagMap::GetTagID("Queue");
    activeSubShader = -1;
    for (size_t i = 0; i < subShaders.size() && activeSubShader == -1; ++i)
    {
        const ShaderLabSubShader& subShader = *subShaders[i];
        if (subShader.passes.empty() || subShader.lod > limit)
            continue;
        auto pipeline = subShader.tags.find(pipelineTag);
        if (pipeline != subShader.tags.end() && ShaderTagMap::GetTagName(pipeline->second) != renderPipeline)
            continue;
        activeSubShader = static_cast<int>(i);
    }
    if (activeSubShader == -1)
        activeSubShader = 0;
    defaultQueue = kDefaultQueue;
    for (const auto& subShader : subShaders)
    {
        auto tag = subShader->tags.find(queueTag);
        subShader->queue = -1;
        if (tag != subShader->tags.end())
            ParseRenderQueue(ShaderTagMap::GetTagName(tag->second).c_str(), &subShader->queue);
    }
    const ShaderLabSubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    auto tag = active->tags.find(queueTag);
    if (tag == active->tags.end())
        return;
    const core::string text = ShaderTagMap::GetTagName(tag->second);
    if (!ParseRenderQueue(text.c_str(), &defaultQueue))
    {
        defaultQueue = kDefaultQueue;
        ErrorStringObject(FormatString("Shader %s uses undefined Queue: '%s'",
                                       name.empty() ? "Unknown" : name.c_str(), text.c_str())
                              .c_str(),
                          instanceID);
    }
}
