#pragma once
// Textures of the OpenGL ES device: one record per engine texture id, found through the device's
// TextureIdMap; storage allocated for a graphics format (immutable storage where the format row asks for
// it), levels uploaded from engine image data (mip chain back to back, each level's size checked against
// the data given), and sampling state applied to the texture.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesFormats.h"

struct GlesTextureRecord
{
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t levels = 0;
    bool native = false; // a GL texture made outside the device: never deleted by it
};

// Filter 0 point, 1 bilinear, 2 trilinear; wraps 0 repeat, 1 clamp, 2 mirror, 3 mirror once.
struct GlesSamplingState
{
    int32_t filter = 1;
    int32_t wrapU = 0, wrapV = 0, wrapW = 0;
    int32_t anisotropy = 0;
    bool hasMips = false;
};

// Bytes of one level of a format at a size: uncompressed rows by their external format and type,
// compressed rows with 4×4 blocks of 8 or 16 bytes. 0 for a format whose layout is not known here.
uint64_t GetGlesTextureLevelSize(const GlesFormatDesc& desc, int32_t width, int32_t height);

// Allocates the storage of a bound-through-the-cache texture on `unit` and answers the levels used.
int AllocateGlesTextureStorage(GlesApi& api, const GlesFormatDesc& desc, GLuint name, GLenum target,
                               int levels, int32_t width, int32_t height);
// Uploads one level (a cube face with face >= 0); the texture is bound on the active unit.
void UploadGlesTextureLevel(GlesApi& api, const GlesFormatDesc& desc, GLenum target, int face, int level,
                            int32_t width, int32_t height, uint64_t size, const void* data);
// Sets wrap, filter and anisotropy of the texture bound to `target` on the active unit. Trilinear
// filtering without mips samples linearly.
void ApplyGlesSamplingState(GlesApi& api, GLenum target, const GlesSamplingState& state);

// Sampler objects: one per sampling state key (filter, three wraps, mips: below kGlesSamplerKeyCount).
// States a sampler object does not describe (anisotropic filtering, values out of range) get the key
// kGlesSamplerKeyCount: the texture's own parameters apply.
inline constexpr uint32_t kGlesSamplerKeyCount = 512;
uint32_t GetGlesSamplerKey(const GlesSamplingState& state);
// A new GL sampler object with the state's wrap and filter parameters.
GLuint CreateGlesSampler(GlesApi& api, const GlesSamplingState& state);
