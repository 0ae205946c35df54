#pragma once
// The shader asset (class 48). It is read with its parsed form and the program blob entry of the running
// device (decompressed into its program data); on load it builds its runtime shader and drops both. A shader
// that yields no usable runtime shader borrows the error shader's and reports itself unsupported. Changes
// that draws discover (variants the device cannot make) are queued and processed once a frame.
//
// Stored form after the named-object part: "m_ParsedForm", the five blob tables ("platforms", "offsets",
// "compressedLengths", "decompressedLengths", "compressedBlob"), "m_Dependencies", "m_ShaderIsBaked". The
// engine writes the blob tables empty; the data writer gives a shader a blob to write instead.
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderProgramData.h"

class ShaderLabShader;
class ShaderLabPass;

class Shader : public NamedObject
{
    VELMO_DECLARE_OBJECT(Shader, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AfterDataRead() override;
    const char* GetName() const override { return m_ShaderName.c_str(); }
    // The shader name; a shader not built yet also stores it in its parsed form (so it is written) and as its
    // object name.
    void SetName(const char* name) override;
    const core::string& GetNameString() const { return m_ShaderName; }

    ShaderLabShader* GetShaderLabShader() const { return m_Runtime; }
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    // The subshader's shadow caster pass (null without one).
    ShaderLabPass* GetShadowCasterPassForSubShader(int subShaderIndex, int* passIndex) const;
    int FindSubShaderWithTag(int32_t tagName, int32_t tagValue) const;
    // Block n of the program data (between a read and the build only).
    bool GetSubProgramBlob(uint32_t n, const uint8_t** data, uint32_t* length) const;
    const std::vector<uint8_t>& GetProgramData() const { return m_ProgramData; }
    SerializedShader* GetParsedForm() { return m_ParsedForm.get(); }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }

    int GetMaximumLOD() const;
    void SetMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    // The render pipeline name subshaders with a "RenderPipeline" tag must match; every shader chooses again
    // when it changes.
    static const core::string& GetGlobalRenderPipeline();
    static void SetGlobalRenderPipeline(const core::string& name);

    // Builds the runtime shader when the last read asked for it.
    void BuildIfNeeded();
    // A shader made at run time from a parsed form and its blob, as a read would: the running device's entry
    // is decompressed and the runtime shader built.
    void CreateFromParsedForm(const SerializedShader& parsed, const ShaderBlob& blob);

    // Pending changes found while drawing, processed once a frame.
    static void QueueRevertToErrorShader(Shader* shader);
    static void QueueSupportRecheck(Shader* shader);
    static void ProcessPendingShaderChanges();
    static size_t GetPendingRevertCount();

    // Built-in shaders, found through the built-in resource lookup the player installs.
    static Shader* GetErrorShader();
    static Shader* GetErrorShaderIfLoaded();
    static Shader* GetClearShader();
    static void LoadErrorShader() { GetErrorShader(); }
    // Destroys the shared runtime shader (every shader that borrowed it is left without one) and forgets the
    // clear shader.
    static void UnloadDefaultShaders();
    // The runtime shader every failed build borrows: the error shader's (null before it is loaded).
    static ShaderLabShader* GetSharedRuntimeShader();
    using BuiltinShaderLookup = Shader* (*)(const char* name);
    static BuiltinShaderLookup SetBuiltinShaderLookup(BuiltinShaderLookup lookup);

    // The data writer's blob: written in place of the empty tables (null: none). Kept by the caller.
    void SetBlobForWriting(const ShaderBlob* blob) { m_BlobForWriting = blob; }

  private:
    void BuildRuntimeShader();
    // The fallback's subshaders appended (sharing its passes); missing fallbacks and dependencies printed.
    void ResolveFallback(ShaderLabShader& built);
    void ResolveDependencies(ShaderLabShader& built);
    static void ResolveEveryShader();
    void UpdateActiveSubShader();
    void DestroyOwnRuntimeShader();
    static void ReleaseSharedRuntime();
    template <class TransferFunction> void TransferBlob(TransferFunction& transfer);

    ShaderLabShader* m_Runtime;
    ShaderLabPass* m_ShadowCasterPass;
    int32_t m_ShadowCasterPassIndex;
    core::string m_ShaderName;
    std::vector<uint8_t> m_ProgramData;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsBuild;
    bool m_Building = false;
    std::unique_ptr<SerializedShader> m_ParsedForm;
    const ShaderBlob* m_BlobForWriting = nullptr;
};

inline constexpr char kErrorShaderName[] = "Internal-ErrorShader.shader";
inline constexpr char kClearShaderName[] = "Internal-Clear.shader";
