#pragma once
// Grab passes draw nothing: applied, they copy what the current camera has rendered so far into a temporary
// render texture and publish it as a texture property for the passes after them. An unnamed grab publishes
// "_GrabTexture" and copies at every application (the previous copy goes back to the pool); a named grab
// publishes its own name and copies once per name until the camera has finished (ReleaseAll). Render loops
// that record their passes ahead of drawing prepare the grabs per camera instead. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture/RenderTexture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Camera;
class ShaderLabPass;
struct ShaderPassContext;

// A grab prepared for one camera: the texture (in its own sheet), the rectangle to copy and the state bits.
struct PreparedGrab
{
    enum Flags : uint8_t
    {
        kDefaultName = 1, // the unnamed "_GrabTexture": copied at every application
        kCopied = 2,      // copied already, or taken from the frame's named grabs
    };
    ShaderPropertySheet sheet{kMemShader};
    RenderTexture* texture = nullptr;
    GfxRect rect;
    RenderTextureDescriptor desc;
    uint8_t flags = 0;
};
// Prepared grabs by texture name id, owned by the render loop.
using PreparedGrabs = std::map<int32_t, std::unique_ptr<PreparedGrab>>;

namespace GrabPasses
{
// The id of "_GrabTexture".
int32_t GetDefaultGrabTextureName();
// Copies the current target into the pass's grab texture and sets it on the context's sheet with scale
// (1, 1) and offset (0, 0). Nothing without a current camera or a texture from the pool.
void Grab(const ShaderLabPass& pass, ShaderPassContext& context);
// Makes (or finds) the record of the pass's grab name for the camera, the texture taken without copying and
// set on the shared pass context's global properties; false when the pool gives no texture with a colour
// surface.
bool PrepareForCamera(PreparedGrabs& records, const ShaderLabPass& pass, Camera& camera);
// Copies into the record's texture (a named grab once, the default one every time) and sets it on the
// context's sheet; nothing without a record.
void ApplyPrepared(PreparedGrabs& records, const ShaderLabPass& pass, ShaderPassContext& context);
// A camera has finished: every grab texture goes back to the pool and the named list empties.
void ReleaseAll();
// Forgets the grab textures without releasing them (the pool is being reset).
void Reset();
// The current default grab texture and the number of named grabs of the frame (for checks).
RenderTexture* GetDefaultGrabTexture();
size_t GetNamedGrabCount();
} // namespace GrabPasses
