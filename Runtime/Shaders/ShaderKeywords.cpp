#include "Runtime/Shaders/ShaderKeywords.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

const char* const kBuiltinShaderKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "LIGHTPROBE_SH",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "VELMO_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "VELMO_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

namespace
{
struct ByteLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys are copies owned by the map ("Shader" label). Refused names are remembered so that their error is
// logged once each.
struct KeywordTable
{
    std::map<const char*, int32_t, ByteLess> indices;
    std::set<std::string> refused;
};

KeywordTable* gKeywords = nullptr;
ReadWriteSpinLock gKeywordLock;

void LogOverflow(const char* name)
{
    std::string message = "Maximum number (256) of shader keywords exceeded, keyword ";
    message += name;
    message += " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
               "Keywords used in project now:";
    for (const auto& entry : gKeywords->indices)
    {
        message += ' ';
        message += entry.first;
    }
    ErrorString(message.c_str());
}

void InitializeKeywords(void*)
{
    ShaderKeywordMap::Initialize();
}
void CleanupKeywords(void*)
{
    ShaderKeywordMap::Cleanup();
}
RegisterRuntimeInitializeAndCleanup sKeywordRegistration(InitializeKeywords, CleanupKeywords, 0);

void SortNames(std::vector<core::string>& names)
{
    std::sort(names.begin(), names.end(),
              [](const core::string& a, const core::string& b) { return a.view() < b.view(); });
}
} // namespace

void ShaderKeywordMap::Initialize()
{
    if (gKeywords != nullptr)
        return;
    gKeywords = VELMO_NEW(KeywordTable, kMemShader)();
    for (const char* name : kBuiltinShaderKeywords)
        Create(name);
}

void ShaderKeywordMap::Cleanup()
{
    if (gKeywords == nullptr)
        return;
    for (const auto& entry : gKeywords->indices)
        VELMO_FREE(kMemShader, const_cast<char*>(entry.first));
    VELMO_DELETE(gKeywords, kMemShader);
    gKeywords = nullptr;
}

bool ShaderKeywordMap::IsInitialized()
{
    return gKeywords != nullptr;
}

int32_t ShaderKeywordMap::Create(const char* name)
{
    if (gKeywords == nullptr || name == nullptr)
        return kInvalidShaderKeyword;
    {
        ReadSpinLockScope read(gKeywordLock);
        auto found = gKeywords->indices.find(name);
        if (found != gKeywords->indices.end())
            return found->second;
    }
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VELMO_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    WriteSpinLockScope write(gKeywordLock);
    auto found = gKeywords->indices.find(name);
    if (found != gKeywords->indices.end())
    {
        VELMO_FREE(kMemShader, copy);
        return found->second;
    }
    if (gKeywords->indices.size() >= static_cast<size_t>(kMaxShaderKeywords))
    {
        VELMO_FREE(kMemShader, copy);
        if (gKeywords->refused.insert(name).second)
            LogOverflow(name);
        return kInvalidShaderKeyword;
    }
    const int32_t index = static_cast<int32_t>(gKeywords->indices.size());
    gKeywords->indices.emplace(copy, index);
    return index;
}

const char* ShaderKeywordMap::GetName(int32_t index)
{
    if (gKeywords == nullptr)
        return "";
    ReadSpinLockScope read(gKeywordLock);
    for (const auto& entry : gKeywords->indices)
        if (entry.second == index)
            return entry.first;
    return "";
}

int ShaderKeywordMap::GetCount()
{
    if (gKeywords == nullptr)
        return 0;
    ReadSpinLockScope read(gKeywordLock);
    return static_cast<int>(gKeywords->indices.size());
}

int ShaderKeywordSet::Count() const
{
    return std::popcount(words[0]) + std::popcount(words[1]) + std::popcount(words[2]) +
           std::popcount(words[3]);
}

void KeywordSetFromString(const char* text, ShaderKeywordSet& set)
{
    set.Reset();
    if (text == nullptr)
        return;
    // Words are copied into a scratch buffer so that each can be terminated; short texts stay on the stack.
    const size_t length = std::strlen(text);
    char stackBuffer[2000];
    char* buffer = length + 1 < sizeof(stackBuffer)
                       ? stackBuffer
                       : static_cast<char*>(VELMO_MALLOC(kMemTempAlloc, length + 1));
    size_t start = 0;
    while (start <= length)
    {
        size_t end = start;
        while (end < length && text[end] != ' ')
            ++end;
        if (end > start)
        {
            std::memcpy(buffer, text + start, end - start);
            buffer[end - start] = 0;
            set.Enable(ShaderKeywordMap::Create(buffer));
        }
        start = end + 1;
    }
    if (buffer != stackBuffer)
        VELMO_FREE(kMemTempAlloc, buffer);
}

void KeywordSetToNames(const ShaderKeywordSet& set, std::vector<core::string>& names)
{
    names.clear();
    names.reserve(static_cast<size_t>(set.Count()));
    for (int index = 0; index < kMaxShaderKeywords; ++index)
        if (set.IsEnabled(index))
            names.emplace_back(ShaderKeywordMap::GetName(index));
    SortNames(names);
}

void JoinKeywordNames(const std::vector<core::string>& names, core::string& text)
{
    text.clear();
    size_t total = 0;
    for (const core::string& name : names)
        total += name.size() + 1;
    text.reserve(total);
    for (const core::string& name : names)
    {
        if (!text.empty())
            text += ' ';
        text += name;
    }
}

void KeywordSetToString(const ShaderKeywordSet& set, core::string& text)
{
    std::vector<core::string> names;
    KeywordSetToNames(set, names);
    JoinKeywordNames(names, text);
}

void SortAndJoinKeywordNames(const std::vector<core::string>& names, core::string& text)
{
    std::vector<core::string> sorted(names);
    SortNames(sorted);
    JoinKeywordNames(sorted, text);
}

ShaderPassContext* gSharedPassContext = nullptr;

void CreateSharedPassContext()
{
    if (gSharedPassContext == nullptr)
        gSharedPassContext = VELMO_NEW(ShaderPassContext, kMemShader)();
}

void DestroySharedPassContext()
{
    if (gSharedPassContext != nullptr)
        VELMO_DELETE(gSharedPassContext, kMemShader);
    gSharedPassContext = nullptr;
}
