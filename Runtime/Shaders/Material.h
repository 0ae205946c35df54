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

    // The material a renderer draws with when it has none: the built-in default material.
    static Material* GetDefaultMaterial();
    // The renderer's own copy of a material (null: the default material) for scripts that change it: the
    // material itself when it is that renderer's copy already, else a new copy named "<name> (Instance)"
    // with the source's shader, record, settings and saved properties, owned by the renderer. Outside play
    // mode the leak is logged unless bit 0 of quiet is set.
    static Material* InstantiateForRenderer(Material* material, const Object& renderer, int quiet);
    // The instance id of the renderer this material was copied for (0: none).
    int32_t GetInstantiationOwner() const { return m_InstantiationOwner; }

    // Stock materials, each made once (hide flags 61) and kept until objects are destroyed: the fallback
    // material without a shader (made at the end of graphics start-up; it draws with the error shader), the
    // built-in default material (of the shader the built-in shader finder gives for "Standard", else of the
    // error shader) and the stencil-write material ("Hidden/Internal-StencilWrite" likewise).
    static Material* GetFallbackMaterial();
    static Material* CreateFallbackMaterial();
    static Material* GetBuiltinDefaultMaterial();
    static Material* GetStencilWriteMaterial();
    // Forgets the stock materials (their objects go with all others).
    static void ForgetStockMaterials();
    // How stock materials find shaders by name (without a finder installed: the script mapper's look-up).
    using ShaderFinder = Shader* (*)(const char* name);
    static ShaderFinder SetShaderFinder(ShaderFinder finder);
    static Shader* FindShaderByName(const char* name);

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

    // Properties. A setter updates the saved entry of the id when the saved properties hold one (it never
    // adds one) and, after copy on write, the built sheet; it then marks the state hashes stale. Getters read
    // the built sheet (textures: the saved entry) and log a missing property when the shader is supported.
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    // Colours and vectors alike (given values; a colour property converts with the colour space).
    void SetColor(FastPropertyName name, const float rgba[4]);
    void GetColor(FastPropertyName name, float rgba[4]);
    void SetVectorComponent(FastPropertyName name, int component, float value);
    // The sheet only: the saved entry stays as it is.
    void SetVectorRuntimeOnly(FastPropertyName name, const float value[4]);
    void SetMatrix(FastPropertyName name, const float value[16]);
    void GetMatrix(FastPropertyName name, float value[16]);
    void SetFloatArray(FastPropertyName name, const float* values, int count);
    void SetVectorArray(FastPropertyName name, const float* values, int count); // 4 floats each
    void SetMatrixArray(FastPropertyName name, const float* values, int count); // 16 floats each
    void SetBuffer(FastPropertyName name, int32_t bufferId);
    // The sheet takes the texture only when the material's own shader has a runtime shader.
    void SetTexture(FastPropertyName name, Texture* texture);
    Texture* GetTexture(FastPropertyName name);
    void SetTextureScaleAndOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    void SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2])
    {
        SetTextureScaleAndOffset(name, scale, offset);
    }
    // Component 0, 1: scale x, y; 2, 3: offset x, y.
    void SetTextureScaleOrOffsetComponent(FastPropertyName name, int component, float value);
    // (scale x, scale y, offset x, offset y).
    void GetTextureScaleAndOffset(FastPropertyName name, float scaleOffset[4]);
    bool HasProperty(FastPropertyName name);
    // The stored value alone, its entry added when missing (a material made for writing, whose shader has not
    // been built, gets its values this way); the sheet follows at the next build.
    void SetSavedFloat(FastPropertyName name, float value) { m_SavedProperties.floats[name.index] = value; }
    void SetSavedColor(FastPropertyName name, const float rgba[4])
    {
        m_SavedProperties.colors[name.index] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    // This material's sheet becomes the blend of the two materials' sheets by t (clamped to 0-1).
    void LerpProperties(Material& first, Material& second, float t);
    // The source's saved values and built sheet, keywords, flags, queue, tag overrides and disabled passes;
    // the shader and the name stay this material's own.
    void CopyPropertiesFromMaterial(Material& source);
    // Keywords, flags, queue, tag overrides and disabled passes of the source.
    void CopySettingsFrom(const Material& source);
    // Empties the built sheet (the next use builds it again); the player's shut-down runs it on every
    // material.
    void ClearProperties();

    // Keywords: the record's set and its canonical text (sorted names joined by blanks).
    void EnableKeyword(const char* keyword);
    void DisableKeyword(const char* keyword);
    bool IsKeywordEnabled(const char* keyword);
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    std::vector<core::string> GetShaderKeywordNames() const;
    void SetShaderKeywords(const char* text);
    void SetShaderKeywordNames(const std::vector<core::string>& names);
    void SetShaderKeywordSet(const ShaderKeywordSet& set);

    // Flags.
    bool GetEnableInstancing() const { return m_EnableInstancingVariants; }
    void SetEnableInstancing(bool enable);
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool value) { m_DoubleSidedGI = value; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }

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

    // Tag overrides and disabled passes (tag ids). A value id of 0 or less removes the override.
    void SetTagOverride(int32_t name, int32_t value);
    void SetTagOverride(const char* name, const char* value);
    int32_t GetTagOverride(int32_t name) const;
    // The override, else the tag of the shader's active subshader (activeOnly) or of its first subshader
    // that has it; 0 when none.
    int32_t GetTagValueID(int32_t name, bool activeOnly) const;
    core::string GetTag(const char* name, bool activeOnly, const char* defaultValue) const;
    void SetShaderPassEnabled(int32_t lightModeTag, bool enabled);
    void SetPassEnabled(int32_t lightModeTag, bool enabled) { SetShaderPassEnabled(lightModeTag, enabled); }
    bool IsShaderPassEnabled(int32_t lightModeTag) const;

  private:
    void EnsureSharedData();
    void ApplyRenderQueueAndKeywordReset();
    void ApplyKeywordText();
    void EnsureSavedPropertiesComplete();
    void MarkStateDirtyIfNeeded(FastPropertyName name);
    void BuildIfNeeded();
    void OnKeywordsChanged();
    // An array of the sheet's kind (float, vector, matrix), in the sheet only.
    void SetSheetArray(FastPropertyName name, int kind, const float* values, int count);
    // Logs a missing property (only for a material whose shader is supported).
    void ReportMissingProperty(const char* format, FastPropertyName name) const;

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
