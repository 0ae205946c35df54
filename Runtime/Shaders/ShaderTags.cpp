#include "Runtime/Shaders/ShaderTags.h"
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const char* const kStartupTags[] = {
    "<invalid>",     "LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR",
    "Vertex",        "VertexLM",       "VertexLMRGBM",         "true",
    "QUEUE",         "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
    "SHADOWSUPPORT", "PASSFLAGS",      "RenderType",           "DisableBatching",
    "LodFading",     "RenderPipeline",
};
const char* const kPassTypeTags[kShaderPassTypeCount] = {
    "ALWAYS",     "VERTEX",      "VERTEXLM",      "VERTEXLMRGBM",  "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",  "SHADOWCASTER",  "SHADOWCOLLECTOR",
    "DEFERRED",   "META",        "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT",
};

int FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const
    {
        const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
        const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
        for (;; ++x, ++y)
        {
            const int difference = FoldAscii(*x) - FoldAscii(*y);
            if (difference != 0 || *x == 0)
                return difference < 0;
        }
    }
};

using TagTable = std::map<const char*, int32_t, CaseInsensitiveLess>;
TagTable* gTags = nullptr;
ReadWriteSpinLock gTagLock;
int32_t gPassTypeIds[kShaderPassTypeCount] = {};

// Registered after the keyword map (order 0).
void InitializeTags(void*)
{
    ShaderTagMap::Initialize();
}
void CleanupTags(void*)
{
    ShaderTagMap::Cleanup();
}
RegisterRuntimeInitializeAndCleanup sTagRegistration(InitializeTags, CleanupTags, 1);

int32_t Register(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(VELMO_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, text, length + 1);
    WriteSpinLockScope write(gTagLock);
    auto found = gTags->find(text);
    if (found != gTags->end())
    {
        VELMO_FREE(kMemShader, copy);
        return found->second;
    }
    const int32_t id = static_cast<int32_t>(gTags->size());
    gTags->emplace(copy, id);
    return id;
}
} // namespace

void ShaderTagMap::Initialize()
{
    if (gTags != nullptr)
        return;
    gTags = VELMO_NEW(TagTable, kMemShader)();
    for (const char* text : kStartupTags)
        Register(text);
    for (int type = 0; type < kShaderPassTypeCount; ++type)
        gPassTypeIds[type] = Register(kPassTypeTags[type]);
}

void ShaderTagMap::Cleanup()
{
    if (gTags == nullptr)
        return;
    for (const auto& entry : *gTags)
        VELMO_FREE(kMemShader, const_cast<char*>(entry.first));
    VELMO_DELETE(gTags, kMemShader);
    gTags = nullptr;
    for (int32_t& id : gPassTypeIds)
        id = 0;
}

int32_t ShaderTagMap::GetTagID(const char* text)
{
    if (text == nullptr || text[0] == 0 || gTags == nullptr)
        return 0;
    {
        ReadSpinLockScope read(gTagLock);
        auto found = gTags->find(text);
        if (found != gTags->end())
            return found->second;
    }
    return Register(text);
}

core::string ShaderTagMap::GetTagName(int32_t id)
{
    if (id == 0)
        return core::string();
    if (gTags != nullptr)
    {
        ReadSpinLockScope read(gTagLock);
        for (const auto& entry : *gTags)
            if (entry.second == id)
                return core::string(entry.first);
    }
    return core::string("<unknown tag>");
}

int32_t ShaderTagMap::GetPassTypeTagID(ShaderPassType type)
{
    return type >= 0 && type < kShaderPassTypeCount ? gPassTypeIds[type] : 0;
}

int ShaderTagMap::GetCount()
{
    if (gTags == nullptr)
        return 0;
    ReadSpinLockScope read(gTagLock);
    return static_cast<int>(gTags->size());
}
