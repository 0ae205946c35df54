#pragma once
// The material asset (class 21): a shader and the values of its properties. What it stores (the saved
// properties, keyword text, queue, tag overrides, disabled passes) is kept apart from what rendering reads,
// the reference-counted SharedMaterialData: the shader's default sheet with the saved values laid over it,
// the keyword set and the state hashes. A record somebody else also holds is copied before it is changed.
//
// Stored form (version 6) after the named-object part: "m_Shader", "m_ShaderKeywords", "m_LightmapFlags",
// "m_EnableInstancingVariants", "m_DoubleSidedGI" (aligned), "m_CustomRenderQueue", "stringTagMap",
// "disabledShaderPasses", "m_SavedProperties" (a "VelmoPropertySheet", version 3, of "m_TexEnvs",
// "m_Floats" and "m_Colors" keyed by property name; version 2 keys are "FastPropertyName" records).
#include <array>
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

class Shader;
class Texture;
class GfxDevice;

struct SharedMaterialData : public ThreadSharedObject<SharedMaterialData>
{
    enum Flags : uint8_t
    {
        kBuilt = 1,
        kInstancing = 2,
        kHashesStale = 4,
    };
    explicit SharedMaterialData(MemLabelId label);
    SharedMaterialData(MemLabelId label, const SharedMaterialData& other);
    virtual ~SharedMaterialData() = default;

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    int32_t ownerID = 0;
    std::vector<int32_t> disabledPasses;
    std::vector<std::pair<int32_t, int32_t>> tagOverrides; // sorted by name id, unique
};

// A saved texture property: its scale, offset and texture (not the device's texture binding).
struct SavedTexEnv
{
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
    PPtr<Texture> texture;
};

struct SavedMaterialProperties
{
    std::map<int32_t, SavedTexEnv> texEnvs;
    std::map<int32_t, float> floats;
    std::map<int32_t, std::array<float, 4>> colors;
};

class Material : public NamedObject
{
    VELMO_DECLARE_OBJECT(Material, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Run-time creation: a new material with an instance id, reset and awake (mode 4).
    static Material* CreateMaterialObject(MemLabelId label = kMemBaseObject);
    // A material of the shader, named after it.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* CreateMaterialFromMaterial(const Material& source, int hideFlags);

    // The shader, or the error shader when there is none.
    Shader* GetShader() const;
    int GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    // Stores the shader; the custom queue becomes -1, a "RenderType" override goes, the sheet is rebuilt.
    void SetShader(Shader* shader);

    int GetPassCount() const;
    core::string GetPassName(int pass) const;
    int FindPass(const char* name) const;
    // Applies a pass of a subshader of the shader's runtime shader with the material's values on the device;
    // the vertex variant's channel mask, or -1 when nothing was applied. The indices must be in range.
    int SetPass(int pass, int subShader, GfxDevice& device);
    int SetPass(int pass, GfxDevice& device);

    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }

    // Properties: the saved value and, after copy on write, the built sheet.
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const float rgba[4]);
    void GetColor(FastPropertyName name, float rgba[4]);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    bool HasProperty(FastPropertyName name);

    // Keywords: the keyword text and the record's set.
    void EnableKeyword(const char* keyword);
    void DisableKeyword(const char* keyword);
    bool IsKeywordEnabled(const char* keyword);
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const char* text);

    // The rendering record: built and with current hashes (a reference the caller releases).
    SharedMaterialData* AcquireSharedData();
    const SharedMaterialData* GetSharedDataForTesting() const { return m_SharedData; }
    bool IsSharedDataReady() const;
    const ShaderPropertySheet& GetProperties();
    SavedMaterialProperties& GetSavedProperties() { return m_SavedProperties; }
    void BuildProperties();
    void UpdateStateHashes();
    void UnshareMaterialData();
    // Every material's record gets its own copy; records of the destroyed shader (null: records without a
    // shader) take the error shader when it is loaded.
    static void NotifyShaderDestroyed(Shader* shader);
    // CRC-32 over the shader id, the keywords and the saved values.
    uint32_t ComputeContentHash() const;

    // Tag overrides and disabled passes (tag ids).
    void SetTagOverride(int32_t name, int32_t value);
    int32_t GetTagOverride(int32_t name) const;
    void SetPassEnabled(int32_t lightModeTag, bool enabled);

  private:
    void EnsureSharedData();
    void ApplyRenderQueueAndKeywordReset();
    void ApplyKeywordText();
    void EnsureSavedPropertiesComplete();
    void MarkStateDirtyIfNeeded(FastPropertyName name);
    void BuildIfNeeded();

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_InstantiationOwner = 0;
    SavedMaterialProperties m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
};
