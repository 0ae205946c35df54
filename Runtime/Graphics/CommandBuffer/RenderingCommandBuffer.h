#pragma once
// A command buffer: rendering commands recorded once into a compact binary stream and executed later, as
// often as asked (at camera or light events, or at once). Recording never touches the device; objects a
// command names are kept by instance id in side lists and looked up when the buffer executes, so a buffer
// stays valid when objects are destroyed and recreated between executions. Compute buffers and fences are
// the exception: they are named by pointer, and the buffer holds a reference on each until Clear.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/CommandBuffer/RenderCommandTypes.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"

class ComputeShader;
class Material;
class RenderNodeQueue;
class Shader;
class ShaderPropertySheet;
class Texture;
struct GPUFenceRecord;
struct ShaderPassContext;
struct SharedMaterialData;

inline constexpr uint32_t kCommandStreamInitialCapacity = 256;
inline constexpr uint32_t kCommandStreamGrowthStep = 8192;
inline constexpr char kUnnamedCommandBuffer[] = "Unnamed command buffer";

// An append-only byte stream in one 64-byte aligned block. Appending never moves earlier offsets; a write
// past the capacity grows it by the larger of the growth step and the write's size.
class CommandStream
{
  public:
    explicit CommandStream(MemLabelId label);
    ~CommandStream();
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;
    void CopyFrom(const CommandStream& other);

    // Appends size bytes at the next multiple of align; answers their offset.
    uint32_t Append(const void* data, uint32_t size, uint32_t align);
    template <class T> uint32_t AppendValue(const T& value) { return Append(&value, sizeof(T), alignof(T)); }
    void Clear() { m_Size = 0; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Data; }

  private:
    void Reserve(uint32_t capacity);
    MemLabelId m_Label;
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Size = 0;
    uint32_t m_GrowthStep = kCommandStreamGrowthStep;
};

class RenderingCommandBuffer
{
  public:
    explicit RenderingCommandBuffer(MemLabelId label);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // A new buffer (one reference) with every command and list of this one; property sheets are shared and
    // compute buffers and fences gain a reference each; the built-in and temporary texture tables start
    // empty (temporary textures obtained by this buffer are returned by this buffer only).
    RenderingCommandBuffer* Copy() const;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys the buffer.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Empties the buffer (the name stays): no commands, no lists, every sheet, compute buffer and fence
    // released.
    void Clear();
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    uint32_t GetSizeInBytes() const { return m_Stream.GetSize(); }
    const CommandStream& GetStream() const { return m_Stream; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Recording. A null object is recorded as instance id 0.
    void DrawRenderer(int32_t rendererInstanceID, Material* material, int subMeshIndex, int shaderPass);
    void DrawMesh(int32_t meshInstanceID, const Matrix4x4f& matrix, Material* material, int subMeshIndex,
                  int shaderPass, const ShaderPropertySheet* properties);
    void DrawProcedural(const Matrix4x4f& matrix, Material* material, int shaderPass, int topology,
                        int vertexCount, int instanceCount, const ShaderPropertySheet* properties);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int shaderPass, int topology,
                                ComputeBuffer* arguments, int argumentsOffset,
                                const ShaderPropertySheet* properties);
    void DrawMeshInstanced(int32_t meshInstanceID, int subMeshIndex, Material* material, int shaderPass,
                           const Matrix4x4f* matrices, int count, const ShaderPropertySheet* properties);
    void DrawMeshInstancedIndirect(int32_t meshInstanceID, int subMeshIndex, Material* material,
                                   int shaderPass, ComputeBuffer* arguments, int argumentsOffset,
                                   const ShaderPropertySheet* properties);
    // The value's bytes as they lie in memory (floats, ints, vectors, matrices and their arrays).
    void SetComputeValueParam(ComputeShader* shader, int32_t nameID, const void* data, uint32_t byteCount);
    void SetComputeTextureParam(ComputeShader* shader, int kernelIndex, int32_t nameID,
                                const RenderTargetIdentifier& texture);
    void SetComputeBufferParam(ComputeShader* shader, int kernelIndex, int32_t nameID, ComputeBuffer* buffer);
    void DispatchCompute(ComputeShader* shader, int kernelIndex, uint32_t groupsX, uint32_t groupsY,
                         uint32_t groupsZ);
    void DispatchComputeIndirect(ComputeShader* shader, int kernelIndex, ComputeBuffer* arguments,
                                 uint32_t argumentsOffset);
    void CopyCounterValue(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);
    void SetRenderTarget(const RenderTargetIdentifier& target, int mipLevel = 0, int cubemapFace = -1,
                         int depthSlice = 0);
    void SetRenderTarget(const RenderTargetIdentifier& color, const RenderTargetIdentifier& depth,
                         int mipLevel = 0, int cubemapFace = -1, int depthSlice = 0);
    // False (logged, nothing recorded) for a colour count outside 1 to 8.
    bool SetRenderTargetMultiple(int colorCount, const RenderTargetIdentifier* colors,
                                 const RenderTargetIdentifier& depth, int mipLevel = 0, int cubemapFace = -1,
                                 int depthSlice = 0);
    void SetRandomWriteTarget(int slot, const RenderTargetIdentifier& texture);
    void SetRandomWriteTarget(int slot, ComputeBuffer* buffer, bool preserveCounterValue);
    void ClearRandomWriteTargets();
    // The rectangle's edges are rounded (not its size).
    void SetViewport(float x, float y, float width, float height);
    void CopyTexture(const RenderTargetIdentifier& source, int sourceElement, int sourceMip, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight,
                     const RenderTargetIdentifier& destination, int destinationElement, int destinationMip,
                     int destinationX, int destinationY, int mode);
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
              Material* material = nullptr, int shaderPass = -1, const float scale[2] = nullptr,
              const float offset[2] = nullptr);
    void Blit(Texture* source, const RenderTargetIdentifier& destination, Material* material = nullptr,
              int shaderPass = -1);
    void ClearRenderTarget(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth = 1.0f);
    void GetTemporaryRT(int32_t nameID, int width, int height, int depthBits, int filterMode, int colorFormat,
                        int readWrite, int antiAliasing, bool randomWrite, int memoryless = 0,
                        bool dynamicScale = false);
    void GetTemporaryRTArray(int32_t nameID, int width, int height, int slices, int depthBits, int filterMode,
                             int colorFormat, int readWrite, int antiAliasing, bool randomWrite,
                             bool dynamicScale = false);
    void GetTemporaryRT(int32_t nameID, const RenderTextureDescriptor& desc, int filterMode);
    void ReleaseTemporaryRT(int32_t nameID);
    void SetGlobalFloat(int32_t nameID, float value);
    void SetGlobalVector(int32_t nameID, const float value[4]);
    void SetGlobalColor(int32_t nameID, const ColorRGBAf& color);
    void SetGlobalMatrix(int32_t nameID, const Matrix4x4f& value);
    void SetGlobalTexture(int32_t nameID, const RenderTargetIdentifier& texture);
    void SetGlobalBuffer(int32_t nameID, ComputeBuffer* buffer);
    void SetGlobalFloatArray(int32_t nameID, const float* values, int count);
    void SetGlobalVectorArray(int32_t nameID, const float* values, int count);
    void SetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int count);
    void EnableShaderKeyword(const char* keyword);
    void DisableShaderKeyword(const char* keyword);
    void SetViewMatrix(const Matrix4x4f& view);
    void SetProjectionMatrix(const Matrix4x4f& projection);
    void SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection);
    void SetGlobalDepthBias(float bias, float slopeBias);
    void SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int mode);
    void IssuePluginEvent(GfxPluginEventCallback callback, int32_t eventID);
    void IssuePluginEventAndData(GfxPluginEventCallback callback, int32_t eventID, void* data);
    void IssuePluginCustomBlit(GfxPluginEventCallback callback, uint32_t command,
                               const RenderTargetIdentifier& source,
                               const RenderTargetIdentifier& destination, uint32_t commandParameter,
                               uint32_t commandFlags);
    // A null texture records texture id 0.
    void IssuePluginCustomTextureUpdate(GfxPluginEventCallback callback, Texture* texture, uint32_t userData);
    // A new fence from the device layer's pool (null, nothing recorded, without one); the caller's
    // reference is the pool's pending one, the buffer takes its own.
    GPUFenceRecord* CreateGPUFence(int32_t stage);
    void WaitOnGPUFence(GPUFenceRecord* fence, int32_t stage);
    void GenerateMips(int32_t renderTextureInstanceID);

    // Runs the buffer on the current device: the draws' nodes go into the queue, global properties and
    // keywords into the context. A null table means the buffer's own temporary texture table; queue type 3
    // is the graphics queue; a non-null override replaces the camera target. Unless keepState is set, the
    // render targets, matrices, depth bias, shadow sampling and the context's command-buffer flag are put
    // back afterwards.
    void Execute(ShaderPassContext& context, RenderNodeQueue& queue, bool keepState = false,
                 dynamic_array<TempRTPair>* table = nullptr, int queueType = kCommandQueueGraphics,
                 RenderTexture* cameraTargetOverride = nullptr);
    // Returns the temporary textures to the pool and drops what execution resolved. Compute buffers and
    // fences stay referenced while their commands are in the stream.
    void ReleaseExecutionState();

    // Inspection.
    const dynamic_array<TempRTPair>& GetTemporaryTable() const { return m_TempRTs; }
    bool IsExecutionStateActive() const { return m_ActiveTempRTs != nullptr; }
    size_t GetPropertySheetCount() const { return m_PropertySheets.size(); }
    const ShaderPropertySheet* GetPropertySheet(size_t i) const { return m_PropertySheets[i]; }
    size_t GetFenceCount() const { return m_Fences.size(); }
    size_t GetComputeBufferReferenceCount() const { return m_ComputeBuffers.size(); }
    const dynamic_array<CommandDrawEntry>& GetDrawEntries() const { return m_DrawEntries; }
    const dynamic_array<int32_t>& GetTextureIDs() const { return m_TextureIDs; }
    const dynamic_array<int32_t>& GetRenderTextureIDs() const { return m_RenderTextureIDs; }
    const dynamic_array<int32_t>& GetMaterialIDs() const { return m_MaterialIDs; }

  private:
    struct ExecutionState;
    template <class T> void AppendCommand(RenderCommandType id, const T& record)
    {
        const int32_t command = id;
        m_Stream.AppendValue(command);
        m_Stream.AppendValue(record);
    }
    void AppendCommandId(RenderCommandType id);
    uint32_t AddTexture(int32_t instanceID);
    uint32_t AddRenderTexture(int32_t instanceID);
    uint32_t AddMaterial(Material* material);
    int32_t AddSheetCopy(const ShaderPropertySheet* properties);
    uint32_t AddDrawEntry(int32_t rendererID, int32_t meshID, uint32_t materialIndex, uint32_t flags);
    RecordedIdentifier RecordTexture(const RenderTargetIdentifier& identifier);
    RecordedIdentifier RecordRenderTexture(const RenderTargetIdentifier& identifier);
    void AddComputeBufferReference(ComputeBuffer* buffer);
    void AddFenceReference(GPUFenceRecord* fence);
    void SetViewProjection(const Matrix4x4f* view, const Matrix4x4f* projection);
    void AppendGlobalArray(RenderCommandType id, int32_t nameID, const void* values, int count,
                           uint32_t elementSize);
    void ReleaseReferences();
    void ResolveObjects(ExecutionState& state, RenderNodeQueue& queue);
    void ExecuteCommand(ExecutionState& state, int32_t id, uint32_t& offset);
    bool ResolveIdentifier(ExecutionState& state, RenderTexture* listEntry, int32_t type, int32_t nameID,
                           const char* context, RenderTexture*& result);
    TempRTPair* FindTempRTPair(int32_t nameID);
    void DrawMaterialPasses(ExecutionState& state, uint32_t materialIndex, int shaderPass,
                            const char* message, const ShaderPropertySheet* sheet,
                            void (*draw)(ExecutionState&, const void*), const void* record,
                            int32_t extraKeyword);
    template <class Record>
    void DrawProcedural(ExecutionState& state, const Record& record, const char* message,
                        void (*draw)(ExecutionState&, const void*));

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    CommandStream m_Stream;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<SharedMaterialData*> m_ResolvedMaterialData;
    RenderTexture* m_BuiltinTextures[kBuiltinRTCount] = {};
    dynamic_array<TempRTPair> m_TempRTs;
    dynamic_array<TempRTPair>* m_ActiveTempRTs = nullptr;
    dynamic_array<CommandDrawEntry> m_DrawEntries;
    dynamic_array<int32_t> m_NodeIndices;
    dynamic_array<int32_t> m_TextureIDs;
    dynamic_array<Texture*> m_Textures;
    dynamic_array<int32_t> m_MaterialIDs;
    dynamic_array<Material*> m_Materials;
    dynamic_array<Shader*> m_ResolvedShaders;
    dynamic_array<int32_t> m_RenderTextureIDs;
    dynamic_array<RenderTexture*> m_RenderTextures;
    core::string m_Name;
    dynamic_array<GPUFenceRecord*> m_Fences;
    // Every compute buffer a command names by pointer, one reference each.
    dynamic_array<ComputeBuffer*> m_ComputeBuffers;
};
