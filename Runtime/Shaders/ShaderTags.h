#pragma once
// Shader tags: tag names and values ("LIGHTMODE" = "SHADOWCASTER", "RenderType" = ...) as 32-bit ids from one
// process-wide, case-insensitive table (ASCII letters); names and values share the id space. 0 is no tag
// (the empty text and "<invalid>"). The texts below and the 15 pass types get the same ids in every run.
// Both look-ups are thread-safe.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

enum ShaderPassType : int32_t
{
    kPassAlways = 0,
    kPassVertex,
    kPassVertexLM,
    kPassVertexLMRGBM,
    kPassForwardBase,
    kPassForwardAdd,
    kPassPrePassBase,
    kPassPrePassFinal,
    kPassShadowCaster,
    kPassShadowCollector,
    kPassDeferred,
    kPassMeta,
    kPassMotionVectors,
    kPassNeverExecuted,
    kPassSRPDefaultUnlit,
    kShaderPassTypeCount
};

// The fixed ids of the start-up texts.
enum ShaderTagId : int32_t
{
    kTagInvalid = 0,
    kTagLightMode = 1,
    kTagShadowCaster = 2,
    kTagShadowCollector = 3,
    kTagVertex = 4,
    kTagVertexLM = 5,
    kTagVertexLMRGBM = 6,
    kTagTrue = 7,
    kTagQueue = 8,
    kTagRequireOptions = 9,
    kTagForceNoShadowCasting = 10,
    kTagIgnoreProjector = 11,
    kTagShadowSupport = 12,
    kTagPassFlags = 13,
    kTagRenderType = 14,
    kTagDisableBatching = 15,
    kTagLodFading = 16,
    kTagRenderPipeline = 17,
    kFirstFreeShaderTagId = 28,
};

namespace ShaderTagMap
{
// Creates the table with its start-up texts (after the keyword map); Cleanup frees it. Idempotent.
void Initialize();
void Cleanup();
// The id of the text, registering it when new; 0 for the empty text (nothing registered).
int32_t GetTagID(const char* text);
inline int32_t GetTagID(const core::string& text)
{
    return GetTagID(text.c_str());
}
// The text of the id as first registered; "" for 0, "<unknown tag>" for ids not given.
core::string GetTagName(int32_t id);
// The tag id of a pass type (0 before Initialize).
int32_t GetPassTypeTagID(ShaderPassType type);
int GetCount();
} // namespace ShaderTagMap
