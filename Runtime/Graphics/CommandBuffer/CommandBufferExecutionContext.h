#pragma once
// What command buffer execution needs from the rendering around it, filled by whoever renders: the current
// camera's built-in render textures and clip-plane update, and how draw entries become render nodes (the
// renderer layer turns renderers and meshes into nodes). Without a camera every built-in entry is null;
// without hooks draws of renderers and meshes produce no node and are skipped, and blits do nothing.
#include <cstdint>
#include "Runtime/Graphics/CommandBuffer/RenderCommandTypes.h"

class Material;
class RenderNodeQueue;
class Texture;

struct CommandBufferCameraState
{
    // Entries 2 to 19 by built-in type: 2 the camera target (null: the back buffer), 3 the depth texture,
    // 4 the depth-normals texture, 5 and up the render loops' textures. Entry 1 is always the active target.
    RenderTexture* builtinTextures[kBuiltinRTCount] = {};
    bool stereo = false;
    // Recomputes the camera's world clip planes after the matrices changed (null: nothing to do).
    void (*setCameraWorldClipPlanes)(void* user) = nullptr;
    void* user = nullptr;
};

// The camera that renders sets its state for the time it renders (null: no camera). Main thread.
void SetCommandBufferCameraState(const CommandBufferCameraState* state);
const CommandBufferCameraState* GetCommandBufferCameraState();

struct CommandBufferRenderHooks
{
    // Brings the renderer up to date and adds its node; the node index or -1.
    int (*addRendererNode)(int32_t rendererInstanceID, RenderNodeQueue& queue) = nullptr;
    // Adds a node that draws the mesh's sub-meshes (through its draw callback); the node index or -1.
    int (*addMeshNode)(int32_t meshInstanceID, RenderNodeQueue& queue) = nullptr;
    // Blits the source into the destination (null: the back buffer): through the material's pass when a
    // material is given, else a plain copy with the scale and offset. Flags bit 1: bind the source as
    // "_MainTex".
    void (*blit)(Texture* source, RenderTexture* destination, Material* material, int shaderPass,
                 const float scale[2], const float offset[2], uint32_t flags, int depthSlice) = nullptr;
    // Brings every renderer up to date before a buffer runs outside a camera (null: nothing to do).
    void (*updateAllRenderers)() = nullptr;
};

// Installed by the renderer layer (null: none).
void SetCommandBufferRenderHooks(const CommandBufferRenderHooks* hooks);
const CommandBufferRenderHooks* GetCommandBufferRenderHooks();

// Whether a command buffer is executing (its commands are being performed).
bool IsExecutingCommandBuffer();

class RenderingCommandBuffer;
// Runs a buffer at once, outside any camera: the renderers are brought up to date, the buffer executes with
// the shared pass context and a queue of its own, and its execution state is released. False (nothing run)
// for a null buffer.
bool ExecuteCommandBufferNow(RenderingCommandBuffer* buffer, int queueType = kCommandQueueGraphics);
