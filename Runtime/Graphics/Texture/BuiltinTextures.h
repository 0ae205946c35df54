#pragma once
// The engine's built-in textures: white, black, grey, red, a flat normal map, ramps, halo, attenuation,
// random rotations, specular lookup, dither masks and a default texture per dimension, made once after the
// graphics device exists, bound to the device's built-in texture properties 0 to 20 and kept for the
// engine's life. One default texture binding (TexEnv) per dimension serves texture properties without a
// texture.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class Texture2D;
class Cubemap;

// A texture binding: texture id, its dimension, the property's required dimension (1 any), a value, a
// flag and a last field.
struct TexEnv
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t requiredDimension = 1;
    int32_t value = 0;
    int32_t flag = 0;
    int32_t last = -1;
};

static_assert(sizeof(TexEnv) == 24, "a binding is six 32-bit fields, as the device keeps them");

void InitBuiltinTextures();
void ReleaseBuiltinTextures();
// Null before creation.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
// The built-in texture of that name ("VelmoWhite", ...), null when there is none.
Texture* FindBuiltinTexture(const char* name);
TextureID GetDefaultTextureID(int dimension);
const TexEnv& GetDefaultTexEnv(int dimension, bool extra);
// Binds a texture into a binding; a dimension the binding does not accept is logged and not stored.
void SetTexEnvTexture(TexEnv& record, int32_t textureID, int32_t dimension, int32_t value, int32_t flag,
                      int32_t propertyID);
// (Re)writes the device's built-in texture entries 0 to 20 from the current textures.
void BindBuiltinTextureProperties();
