#pragma once
// The runtime shader: ShaderLabShader > subshaders > ShaderLabPass > ShaderLabProgram (one per program
// stage) > ShaderLabSubProgram (one per compiled variant, its GPU program made on first use). A pass applies
// itself to the device: it picks each stage's variant for the active keywords (retrying without variants
// whose programs cannot be made, then falling back to the error shader's pass), binds the programs with
// their values (the caller's sheet first, then the context's), and sets its blend, depth, raster and stencil
// state, whose values may come from properties.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
struct PreparedGrab;
using PreparedGrabs = std::map<int32_t, std::unique_ptr<PreparedGrab>>;

// What the build of variants needs of the owning shader asset.
struct ShaderBuildSource
{
    std::string name;
    int instanceID = 0;
    const std::vector<uint8_t>* programData = nullptr; // the running platform's, may be null
};

inline constexpr int kShaderStageCount = 6; // 0 unused, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
inline constexpr int kShaderStageVertex = 1;
inline constexpr int kShaderStageFragment = 2;
inline constexpr int kMaxVariantAttempts = 10;
inline constexpr int kConstantBufferUsageInstancing = 1;

class ShaderLabSubProgram
{
  public:
    // The runtime variant of a record, or null when it is not for this device (tier, requirements, program
    // type, device limits); the binary program data named by its blob index is read first when present.
    static ShaderLabSubProgram* CreateFromSerialized(const SerializedSubProgram& record,
                                                     std::vector<int32_t>* usedProperties,
                                                     const ShaderBuildSource& shader);
    ~ShaderLabSubProgram();
    // Creates the GPU program on first use; false when the device gives none or an unsupported one.
    bool CreateGpuProgram(GfxDevice& device);

    ProgramParameterSet* parameters = nullptr;
    uint32_t channelMask = 0;
    GpuProgram* gpuProgram = nullptr;
    int32_t channelAttributes[kShaderChannelCount];
    ShaderKeywordSet keywords;
    int32_t gpuProgramType = 0;
    std::vector<uint8_t> code;
    std::string shaderName;
    std::vector<int32_t>* usedProperties = nullptr;
    std::vector<int32_t> constantBufferUsage;
    bool creationFailed = false;

  private:
    ShaderLabSubProgram();
    GfxDevice* m_CreatedOn = nullptr;
};

// True when the device runs programs of the type (the warning of outdated types is never given here).
bool CheckGpuProgramTypeUsable(int type);

enum SubProgramStatus : int
{
    kSubProgramFound = 0,
    kSubProgramCreationFailed = 2,
};

class ShaderLabProgram
{
  public:
    ~ShaderLabProgram();
    void Add(ShaderLabSubProgram* variant) { m_Variants.push_back(variant); }
    size_t GetVariantCount() const { return m_Variants.size(); }
    ShaderLabSubProgram* GetVariant(size_t i) const { return m_Variants[i]; }
    // The best variant for the keywords: one point per requested keyword it has, minus 16 per keyword it has
    // that was not requested; failed keyword sets are skipped; the first of equal scores wins.
    ShaderLabSubProgram* FindSubProgram(const ShaderKeywordSet& requested) const;
    // FindSubProgram behind a cache, creating the GPU program; status 2 (nothing cached, both keyword sets
    // recorded as failed) when the program cannot be made.
    ShaderLabSubProgram* GetSubProgram(GfxDevice& device, const ShaderKeywordSet& requested,
                                       ShaderKeywordSet* failedVariantKeywords, int* status);
    void AddFailedKeywords(const ShaderKeywordSet& keywords);
    const std::vector<ShaderKeywordSet>& GetFailedKeywordSets() const { return m_FailedKeywordSets; }
    // Removes (and destroys) every variant whose keyword set failed; answers how many went.
    int RemoveFailedVariants(GfxDevice& device);

  private:
    bool IsFailed(const ShaderKeywordSet& keywords) const;
    std::vector<ShaderLabSubProgram*> m_Variants;
    std::vector<ShaderKeywordSet> m_FailedKeywordSets;
    std::map<std::array<uint64_t, 4>, ShaderLabSubProgram*> m_Cache;
};

// A render-state value: fixed, or read from the float property it names (property -1: fixed).
struct RenderStateValue
{
    float value = 0.0f;
    int32_t property = -1;
};

struct ShaderLabPassRenderState
{
    // Per render target: source colour, destination colour, source alpha, destination alpha factors,
    // colour operation, alpha operation, colour write mask.
    RenderStateValue blend[8][7];
    RenderStateValue alphaToMask;
    bool separateBlend = false;
    RenderStateValue zWrite{1.0f}, zTest{4.0f};
    RenderStateValue cull{2.0f}, offsetUnits, offsetFactor, depthClip{1.0f};
    RenderStateValue stencilReadMask{255.0f}, stencilWriteMask{255.0f};
    // Generic, front and back: comparison, pass, fail, depth-fail.
    RenderStateValue stencilOps[3][4];
    RenderStateValue stencilRef;
    ShaderLabPassRenderState();
};

struct ResolvedRenderState
{
    GfxBlendDesc blend;
    GfxDepthDesc depth;
    GfxRasterDesc raster;
    GfxStencilDesc stencil;
    int32_t stencilRef = 0;
};
// Resolves every value (its property's float from sheet, then context, else 0), clamps it to its range and
// picks the stencil operation of each face from the cull mode.
// A float property's value: the sheet's, else the context's, else 0.
float FindShaderFloatValue(int32_t property, const ShaderPropertySheet* sheet,
                           const ShaderPropertySheet* context);
ResolvedRenderState ResolveRenderState(const ShaderLabPassRenderState& state,
                                       const ShaderPropertySheet* sheet, const ShaderPropertySheet* context);

class ShaderLabPass
{
  public:
    ShaderLabPass();
    ~ShaderLabPass();
    ShaderLabPassRenderState state;
    int32_t type = 0; // 0 normal
    std::unique_ptr<ShaderLabProgram> stages[kShaderStageCount];
    bool failed = false;
    std::vector<int32_t> usedProperties;
    std::map<int32_t, int32_t> tags;
    std::string name;
    bool hasInstancingVariant = false;
    int32_t grabTextureName = -1;
    int32_t gpuProgramID = -1;
    // The light mode (a ShaderPassType: 0 without a "LIGHTMODE" tag, kPassNeverExecuted for a value not
    // known) and the flag word, filled by ResolveLightModeAndFlags.
    int32_t lightMode = 0;
    uint32_t passFlags = 0;
    enum PassFlags : uint32_t
    {
        kPassFlagSoftVegetation = 1,  // "REQUIREOPTIONS" names "SOFTVEGETATION"
        kPassFlagOnlyDirectional = 2, // "PASSFLAGS" names "ONLYDIRECTIONAL"
    };
    void ResolveLightModeAndFlags();
    // Whether the device runs the pass: grab passes need textures of any size at least in part; normal ones
    // need a vertex and a fragment stage with variants, and a blend state the device has. The reason it
    // does not is printed on the console. defaults resolves blend values read from properties.
    bool IsSupported(const char* shaderName, const ShaderPropertySheet* defaults) const;

    // A normal pass from its record (null: a deferred pass on a device without the deferred path); a grab
    // pass keeps the default state and has no programs.
    static ShaderLabPass* CreateFromSerialized(const SerializedPass& pass, const ShaderBuildSource& shader);
    static ShaderLabPass* CreateGrabPass(const SerializedPass& pass);
    // The render-state values of the record (a shadow caster's fixed offsets of 1 and 1 become 0).
    void ConvertState(const SerializedShaderState& record);

    // Applies the pass; answers the vertex variant's channel mask, or -1 when nothing is drawn with it (no
    // vertex variant and no error shader to fall back to). When the error shader's pass draws instead, the
    // shader (when given) is queued for its support recheck or its revert. chosen, when given, receives the
    // six variants.
    // stateKey names the entry of state objects to use (a material's state key; 0: the values of the global
    // properties).
    // A grab pass copies the current target into its texture and sets it on the context's sheet (through
    // the prepared grabs when given) and answers -1.
    int ApplyPass(GfxDevice& device, const ShaderPropertySheet* sheet, ShaderPassContext& context,
                  Shader* shader = nullptr, ShaderLabSubProgram** chosen = nullptr, int32_t stateKey = 0,
                  PreparedGrabs* preparedGrabs = nullptr);
    enum Selection
    {
        kSelected = 0,
        kVariantsFailed = 1,  // the error shader draws; the shader's support is checked again
        kNoVertexProgram = 2, // the error shader draws; the shader reverts to it
    };
    // The variants for the keywords with retries.
    Selection SelectSubPrograms(GfxDevice& device, const ShaderKeywordSet& keywords,
                                ShaderLabSubProgram* out[kShaderStageCount]);
    int GetAttemptCount() const { return m_Attempts; }

    // The device's state objects of the pass for one key, resolved once from the sheets given when the entry
    // was made (key 0: from the context sheet alone). Entries made on another device are made again.
    struct StateObjects
    {
        int32_t key = 0;
        uint32_t deviceSerial = 0;
        const GfxBlendState* blend = nullptr;
        const GfxDepthState* depth = nullptr;
        const GfxRasterState* raster = nullptr;
        const GfxStencilState* stencil = nullptr;
        int32_t stencilRef = 0;
    };
    // Makes the entry of the key unless it exists on this device; false when it did.
    bool CreateStateObjects(GfxDevice& device, int32_t key, const ShaderPropertySheet* sheet,
                            const ShaderPropertySheet* context);
    // The entry to apply: resolved at every call when a state value reads a property the shader does not
    // declare, else the key's entry (made on first use).
    StateObjects GetStateObjects(GfxDevice& device, int32_t key, const ShaderPropertySheet* sheet,
                                 const ShaderPropertySheet* context);
    const std::vector<StateObjects>& GetStateCache() const { return m_StateCache; }
    // Set by the shader build: a state value reads a property the shader does not declare.
    bool resolveStateEveryApply = false;

  private:
    int m_Attempts = 0;
    std::vector<StateObjects> m_StateCache;
};

// Binds the programs of a pass: on a threadable device the values are written here, otherwise the device
// (a client) writes them itself.
void SetPassShaders(GfxDevice& device, ShaderLabSubProgram* const variants[kShaderStageCount],
                    const ShaderPropertySheet* sheet, const ShaderPropertySheet* context);

// The render paths a light mode belongs to, as bits of a subshader's render-path mask.
enum ShaderRenderPath : int32_t
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmaps = 1,
    kRenderPathForward = 2,
    kRenderPathPrePass = 3,
    kRenderPathDeferred = 4,
    kRenderPathMotionVectors = 5,
    kRenderPathCount = 6,
};
// The render path of a light mode (a ShaderPassType), or -1 when it belongs to none.
int GetLightModeRenderPath(int lightMode);

struct ShaderLabSubShader
{
    // Shared with the shaders that take this one as their fallback.
    std::vector<std::shared_ptr<ShaderLabPass>> passes;
    std::map<int32_t, int32_t> tags;
    int32_t lod = 0;
    // One bit per render path (ShaderRenderPath) a pass of it serves.
    uint32_t renderPathMask = 0;
    bool hasForwardAdd = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddShadows = false;
    bool isLit = false; // served in the vertex-lit, forward or pre-pass path
    bool castsShadows = true;
    int32_t shadowCasterPass = -1;
    // The subshader's "Queue" tag (-1: none or not understood).
    int32_t queue = -1;
    // A copy sharing the passes, with the tags, the level of detail and the shadow fields (queue unset).
    ShaderLabSubShader* CopySharingPasses() const;
    // Drops the passes the device cannot run. An unsupported pass without a light mode, or of the vertex-lit
    // modes, makes the whole subshader unusable (false). Otherwise every pass of the render path or light
    // mode of a dropped pass goes too; a lone grab pass left goes as well; no pass left is unusable.
    bool RemoveUnsupportedPasses(const char* shaderName, const ShaderPropertySheet* defaults);
    // The render-path mask, the flags, the shadow caster pass and the queue from the passes and tags (an
    // undefined queue is logged with the shader's name, or "Unknown", and instance id).
    void ResolveTagsAndFlags(const char* shaderName, int instanceID);
    // The value id of a tag, 0 when it has none.
    int32_t GetTag(int32_t tagName) const
    {
        auto found = tags.find(tagName);
        return found != tags.end() ? found->second : 0;
    }
};

// A "Queue" tag's value: "Background" 1000, "Geometry" 2000, "AlphaTest" 2450, "Transparent" 3000, "Overlay"
// 4000 (any letter case), optionally followed by a signed number that is added ("Geometry+1" is 2001). False
// for anything else, plain numbers included.
bool ParseRenderQueue(const char* text, int32_t* queue);

class ShaderLabShader
{
  public:
    ShaderLabShader();
    // The runtime shader of the record, with or without subshaders.
    static ShaderLabShader* CreateFromSerialized(const SerializedShader& record,
                                                 const ShaderBuildSource& shader);
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    int32_t maximumLOD = -1;
    int32_t defaultQueue = 2000;
    ShaderPropertySheet defaults{kMemShader};
    std::vector<std::unique_ptr<ShaderLabSubShader>> subShaders;
    // Subshaders the device cannot run, kept until DestroyRemovedSubShaders.
    std::vector<std::unique_ptr<ShaderLabSubShader>> removedSubShaders;
    int activeSubShader = 0;
    // Per render path the subshader to draw it with (-1: the path is not served).
    int32_t maskedSubShader[kRenderPathCount] = {-1, -1, -1, -1, -1, -1};
    bool ignoreProjector = false;
    int32_t batchingMode = 0; // 1 "DisableBatching" is "true", 2 it is "LodFading"
    bool isLit = false;
    // Moves the subshaders left unusable by RemoveUnsupportedPasses to removedSubShaders (their order kept);
    // answers how many went.
    int RemoveUnsupportedSubShaders();
    void DestroyRemovedSubShaders();
    // A tag's value id in the active subshader only, or the first subshader that has it; 0 when none has.
    int32_t GetTag(int32_t tagName, bool activeSubShaderOnly) const;
    // The shader name a dependency names, or null.
    const std::string* GetDependency(const std::string& dependencyName) const;
    // The subshader's queue, or the default queue when it names none.
    int32_t GetSubShaderQueue(int index) const;
    // A new sheet (reference count 1) holding the shader's property defaults.
    ShaderPropertySheet* CreateDefaultProperties(MemLabelId label) const;
    // Chooses the active subshader: the first with a pass whose level of detail is within the limit (the
    // shader's own, or the global one when it has none) and whose "RenderPipeline" tag, when it has one,
    // names the global render pipeline; the first subshader when none is. Per render path the first such
    // subshader serving it, unless an earlier path (the lightmapped vertex-lit one aside) is served by an
    // earlier subshader. The default queue follows the active one's "Queue" tag (2000 without one; an
    // undefined queue is logged with the shader's instance id), as do the projector and batching words.
    void ResolveActiveSubShader(int globalMaximumLOD, const core::string& renderPipeline, int instanceID);
    // The float properties the passes' render state reads, in order of first use.
    std::vector<int32_t> stateProperties;
    // Fills stateProperties and marks the passes whose state reads undeclared properties.
    void CollectStateProperties();
    // XXH32 (seed 0x8f37154b) of the state properties' values (sheet, then context, else 0); 0 without any.
    // Materials whose values are equal share one entry of state objects.
    uint32_t ComputeStatePropertiesHash(const ShaderPropertySheet* sheet,
                                        const ShaderPropertySheet* context) const;
    void CreateStateObjects(GfxDevice& device, int32_t key, const ShaderPropertySheet* sheet,
                            const ShaderPropertySheet* context);
    ShaderLabSubShader* GetActiveSubShader() const
    {
        return activeSubShader >= 0 && static_cast<size_t>(activeSubShader) < subShaders.size()
                   ? subShaders[activeSubShader].get()
                   : nullptr;
    }
};

// Removes (and destroys) the subshaders the device cannot run, after dropping their unsupported passes;
// answers how many went.
int RemoveUnsupportedSubShaders(ShaderLabShader& shader);
// The runtime shader of a record with at least one subshader; null (and "ERROR: Shader Shader is not
// supported on this GPU (none of subshaders/fallbacks are suitable)" on the console unless the record
// disables it) otherwise.
ShaderLabShader* CreateShaderLabShader(const SerializedShader& record, const ShaderBuildSource& shader);
void DestroyShaderLabShader(ShaderLabShader* shader);

// The pass the error shader draws with when a pass has no usable variants (null: none; the draw is then
// skipped).
void SetErrorShaderPass(ShaderLabPass* pass);
ShaderLabPass* GetErrorShaderPass();
