#pragma once
// A shader variant collection (class 200): per shader, the exact variants (keyword set and pass type) a
// project wants ready before their first use. Warming a collection up applies each wanted pass with its
// keywords and draws one small triangle off screen, so the device makes its programs and state ahead of
// time; a collection is warmed up at most once in its life. The graphics settings name the collections
// warmed up right before the first scene loads.
//
// Stored form after the named-object part: "m_Shaders", a map from PPtr<Shader> to "ShaderInfo", whose
// "variants" are "VariantInfo" records of "keywords" (the sorted names joined by blanks) and "passType".
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
class ShaderLabPass;
class GfxDevice;
class DynamicVBO;
struct DynamicVBOChunkHandle;

struct ShaderVariantInfo
{
    static const char* GetTypeString() { return "VariantInfo"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    ShaderKeywordSet keywords;
    int32_t passType = 0;
};

struct ShaderVariantShaderInfo
{
    static const char* GetTypeString() { return "ShaderInfo"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // In stored order; neither sorted nor made unique.
    std::vector<ShaderVariantInfo> variants;
};

class ShaderVariantCollection : public NamedObject
{
    VELMO_DECLARE_OBJECT(ShaderVariantCollection, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    using ShaderMap = std::map<PPtr<Shader>, ShaderVariantShaderInfo>;
    const ShaderMap& GetShaders() const { return m_Shaders; }
    // The content as a loaded collection has it (the data writer and tests fill collections this way).
    ShaderMap& GetShadersForWriting() { return m_Shaders; }

    // Warms up the collection's variants the first time it is called; later calls do nothing.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

  private:
    ShaderMap m_Shaders;
    bool m_WarmedUp = false;
};

// Warms up every collection of the list in order (references that resolve to nothing are skipped).
void WarmupPreloadedShaderCollections(const std::vector<PPtr<ShaderVariantCollection>>& collections);
// Warms up every variant of every pass of every loaded shader and prints a summary line (not on the null
// device). The body of the scripts' Shader.WarmupAllShaders.
void WarmupAllShaders();

// The pass type of a pass: the type its "LIGHTMODE" tag names, kPassAlways without one, and
// kShaderPassTypeCount for a light mode that names no pass type.
int32_t GetShaderLabPassType(const ShaderLabPass& pass);

// Warm-up counters since the start of the process: variants applied and triangle draws made.
struct ShaderWarmupStats
{
    uint32_t variantsApplied = 0;
    uint32_t draws = 0;
};
ShaderWarmupStats GetShaderWarmupStats();
