#include "Runtime/Graphics/Texture/BuiltinTextures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/CubemapArray.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture2DArray.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// (x, y, width, height, pixel) per pixel of level 0.
using FillFunction = std::function<void(int x, int y, int width, int height, uint8_t* pixel)>;

struct BuiltinState
{
    bool created = false;
    Texture2D *normalMap = nullptr, *white = nullptr, *black = nullptr, *randomRotation = nullptr, *red = nullptr,
              *grey = nullptr, *grayscaleRamp = nullptr, *halo = nullptr, *attenuation = nullptr,
              *default2D = nullptr, *nhxRoughness = nullptr, *ditherMask2D = nullptr;
    Cubemap *blackCube = nullptr, *defaultCube = nullptr;
    Texture3D *default3D = nullptr, *ditherMask3D = nullptr;
    Texture2DArray* default2DArray = nullptr;
    CubemapArray* defaultCubeArray = nullptr;
    Texture* defaults[kTexDimCount] = {};
    TexEnv defaultEnvs[kTexDimCount];
    TexEnv extraEnv;
    uint32_t random[4] = {0, 1, 1812433254u, 1900727103u};
};
BuiltinState gState;

const char* const kDimensionNames[kTexDimCount] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};

template <class T> T* NewHiddenTexture(int hideFlags)
{
    T* texture = static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture != nullptr)
    {
        texture->Reset();
        texture->SetHideFlags(hideFlags);
    }
    return texture;
}

uint8_t ToByte(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

Texture2D* CreateBuiltinTexture(const char* name, int width, int height, int format, const FillFunction& fill,
                                int colorSpace, bool mipmaps, bool clamp = false)
{
    Texture2D* texture = NewHiddenTexture<Texture2D>(125);
    if (texture == nullptr || !texture->InitTexture(width, height, format, mipmaps ? kTexCreateMipmap : 0, 1, -1, 0, 2))
        return texture;
    texture->SetStoredColorSpaceNoDirtyNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettingsForWrite().m_Aniso = 0;
    texture->UnshareTextureData();
    TextureData* data = texture->GetTextureData();
    const int bytes = TextureSizes::BytesPerPixel(format);
    // Every level gets the fill at its own size (the built-ins with mips are flat colours).
    for (int level = 0; level < texture->CountMipmaps(); ++level)
    {
        const int w = std::max(texture->GetGLWidth() >> level, 1), h = std::max(texture->GetGLHeight() >> level, 1);
        uint8_t* start = data->GetImageData(0, level);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fill(x, y, w, h, start + (static_cast<size_t>(y) * w + x) * bytes);
    }
    if (clamp)
    {
        TextureSettings& settings = texture->GetSettingsForWrite();
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
    }
    texture->UpdateImageDataDontTouchMipmap();
    texture->ApplySettings();
    return texture;
}

FillFunction Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return [=](int, int, int, int, uint8_t* p) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    };
}

Cubemap* CreateBuiltinCubemap(const char* name, uint8_t value)
{
    Cubemap* cube = NewHiddenTexture<Cubemap>(61);
    if (cube == nullptr || !cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1, 0, 4))
        return cube;
    cube->SetStoredColorSpaceNoDirtyNoApply(1);
    cube->SetName(name);
    cube->UnshareTextureData();
    memset(cube->GetTextureData()->GetData(), value, cube->GetTextureData()->GetDataSize());
    cube->UpdateImageDataDontTouchMipmap();
    TextureSettings& settings = cube->GetSettingsForWrite();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
    cube->ApplySettings();
    return cube;
}

uint32_t NextRandom()
{
    uint32_t* s = gState.random;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

float Attenuation(float d)
{
    const float knee = 0.64000005f, tail = 0.35999995f;
    if (d > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * d);
    return d < knee ? a : a * (1.0f - (d - knee) / tail);
}

float NHxRoughness(int x, int y, int w, int h)
{
    const float nh = std::pow(static_cast<float>(x) / static_cast<float>(w - 1), 0.25f);
    const float r = static_cast<float>(y) / (static_cast<float>(h) - 0.5f);
    const float m = (1.0f - r) * 0.968f + 0.03f;
    const float l = 10.0f / std::log2(m);
    const float p = 0.25f * l * l;
    float v = std::pow(nh, p) * (p + 2.0f) / 6.2831855f / 445.72195f;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    if (v > 0.0f)
        v = v <= 0.0031308f ? v * 12.92f : (v < 1.0f ? 1.055f * std::pow(v, 0.4166667f) - 0.055f : 1.0f);
    if (x == w - 1 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

// A single-channel curve stored in Alpha16 when the device takes format 9, else Alpha8.
Texture2D* CreateCurveTexture(const char* name, int width, int height, const std::function<float(int, int, int, int)>& value)
{
    const bool sixteen = GetGraphicsCaps().supportsTextureFormat[kTexFormatAlpha16];
    return CreateBuiltinTexture(
        name, width, height, sixteen ? kTexFormatAlpha16 : kTexFormatAlpha8,
        [&](int x, int y, int w, int h, uint8_t* p) {
            const float v = value(x, y, w, h);
            if (sixteen)
            {
                const uint16_t bits = static_cast<uint16_t>(v * 65535.0f + 0.5f);
                memcpy(p, &bits, 2);
            }
            else
                p[0] = static_cast<uint8_t>(v * 255.0f + 0.5f);
        },
        0, false, true);
}

void CreateDitherMaskTextures()
{
    static const int kThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    uint8_t mask[256];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            mask[i * 16 + j] = kThresholds[j] < i ? 255 : 0;
            mask[240 - i * 16 + j] = kThresholds[j] >= i ? 255 : 0;
        }
    Texture2D* mask2D = NewHiddenTexture<Texture2D>(61);
    if (mask2D != nullptr && mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0, 2))
    {
        mask2D->SetName("VelmoDitherMask2D");
        mask2D->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
        mask2D->GetSettingsForWrite().m_Aniso = 0;
        mask2D->UnshareTextureData();
        memcpy(mask2D->GetTextureData()->GetData(), mask, sizeof(mask));
    }
    gState.ditherMask2D = mask2D;
    if (GetGraphicsCaps().has3DTextures)
    {
        Texture3D* mask3D = NewHiddenTexture<Texture3D>(61);
        if (mask3D != nullptr && mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            mask3D->SetName("VelmoDitherMask3D");
            mask3D->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
            mask3D->GetSettingsForWrite().m_Aniso = 0;
            memcpy(mask3D->GetPixelData(), mask, sizeof(mask));
            mask3D->UploadTexture();
        }
        gState.ditherMask3D = mask3D;
    }
    if (mask2D != nullptr)
    {
        mask2D->UpdateImageData();
        mask2D->ApplySettings();
    }
}

template <class T> void FillGrey(T* texture)
{
    if (texture != nullptr && texture->GetPixelData() != nullptr)
        memset(texture->GetPixelData(), 128, texture->GetDataSize());
}
} // namespace

void SetTexEnvTexture(TexEnv& record, int32_t textureID, int32_t dimension, int32_t value, int32_t flag,
                      int32_t propertyID)
{
    if ((textureID != 0 || dimension != 0) && record.requiredDimension != kTexDimAny &&
        record.requiredDimension != dimension)
    {
        char message[256];
        snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                 dimension >= 0 && dimension < kTexDimCount ? kDimensionNames[dimension] : "?",
                 record.requiredDimension >= 0 && record.requiredDimension < kTexDimCount
                     ? kDimensionNames[record.requiredDimension]
                     : "?",
                 FastPropertyName::GetName(propertyID));
        ErrorString(message);
    }
    else
    {
        record.textureID = textureID;
        record.dimension = dimension;
    }
    record.value = value;
    record.flag = flag == 1 ? 1 : 0;
}

void InitBuiltinTextures()
{
    if (gState.created)
        return;
    gState.created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    gState.normalMap = CreateBuiltinTexture("VelmoNormalMap", 4, 4, kTexFormatRGBA32, Solid(127, 127, 255, 255), 0, false);
    gState.white = CreateBuiltinTexture("VelmoWhite", 4, 4, kTexFormatRGBA32, Solid(255, 255, 255, 255), 1, false);
    gState.black = CreateBuiltinTexture("VelmoBlack", 4, 4, kTexFormatRGBA32, Solid(0, 0, 0, 0), 1, false);
    gState.randomRotation = CreateBuiltinTexture(
        "VelmoRandomRotation", 16, 16, kTexFormatRGBA32,
        [](int, int, int, int, uint8_t* p) {
            const float angle = static_cast<float>(NextRandom() & 0x7FFFFF) / 8388608.0f * 6.2831855f;
            const float s = std::sin(angle), c = std::cos(angle);
            p[0] = ToByte(c / 2.0f + 0.5f);
            p[1] = ToByte(0.5f - s / 2.0f);
            p[2] = ToByte(s / 2.0f + 0.5f);
            p[3] = p[0];
        },
        0, false);
    gState.red = CreateBuiltinTexture("VelmoRed", 4, 4, kTexFormatRGBA32, Solid(255, 0, 0, 0), 1, true);
    gState.grey = CreateBuiltinTexture("VelmoGrey", 4, 4, kTexFormatRGBA32, Solid(127, 127, 127, 127), 1, false);
    gState.grayscaleRamp = CreateBuiltinTexture(
        "VelmoGrayscaleRamp", 256, 2, kTexFormatRGBA32,
        [](int x, int, int, int, uint8_t* p) { memset(p, x, 4); }, 0, false, true);
    gState.halo = CreateBuiltinTexture(
        "VelmoHalo", 64, 64, kTexFormatAlpha8,
        [](int x, int y, int w, int h, uint8_t* p) {
            const float dx = (static_cast<float>(x - w / 2) + 0.5f) / static_cast<float>(w / 2);
            const float dy = (static_cast<float>(y - h / 2) + 0.5f) / static_cast<float>(h / 2);
            const float d = std::min(1.0f, dx * dx + dy * dy);
            p[0] = static_cast<uint8_t>((1.0f - d) * 255.0f + 0.5f);
        },
        0, false, true);
    gState.attenuation = CreateCurveTexture("VelmoAttenuation", 1024, 1, [](int x, int, int w, int) {
        return x < w - 1 ? Attenuation(static_cast<float>(x) / static_cast<float>(w)) : 0.0f;
    });
    gState.blackCube = CreateBuiltinCubemap("VelmoBlackCube", 0);
    gState.default2D = CreateBuiltinTexture("VelmoDefault2D", 16, 16, kTexFormatRGBA32, Solid(128, 128, 128, 128), 1, false);
    gState.defaults[kTexDim2D] = gState.default2D;
    if (caps.has3DTextures)
    {
        Texture3D* texture = NewHiddenTexture<Texture3D>(61);
        if (texture != nullptr && texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            texture->SetStoredColorSpaceNoDirtyNoApply(1);
            texture->SetName("VelmoDefault3D");
            FillGrey(texture);
            texture->UploadTexture();
        }
        gState.default3D = texture;
        gState.defaults[kTexDim3D] = texture;
    }
    if ((caps.shaderCaps & kShaderCaps2DArray) != 0)
    {
        Texture2DArray* texture = NewHiddenTexture<Texture2DArray>(61);
        if (texture != nullptr && texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            texture->SetStoredColorSpaceNoDirtyNoApply(1);
            texture->SetName("VelmoDefault2DArray");
            FillGrey(texture);
            texture->UploadTexture();
        }
        gState.default2DArray = texture;
        gState.defaults[kTexDim2DArray] = texture;
    }
    if ((caps.shaderCaps & kShaderCapsCubeArray) != 0)
    {
        CubemapArray* texture = NewHiddenTexture<CubemapArray>(61);
        if (texture != nullptr && texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            texture->SetStoredColorSpaceNoDirtyNoApply(1);
            texture->SetName("VelmoDefaultCubeArray");
            FillGrey(texture);
            texture->UploadTexture();
        }
        gState.defaultCubeArray = texture;
        gState.defaults[kTexDimCubeArray] = texture;
    }
    gState.defaultCube = CreateBuiltinCubemap("VelmoDefaultCube", 128);
    gState.defaults[kTexDimCube] = gState.defaultCube;
    const int32_t property = FastPropertyName::InitId("default TexEnvs");
    for (int d = 0; d < kTexDimCount; ++d)
        SetTexEnvTexture(gState.defaultEnvs[d], static_cast<int32_t>(GetDefaultTextureID(d)), d, 0, 0, property);
    SetTexEnvTexture(gState.extraEnv, static_cast<int32_t>(GetDefaultTextureID(kTexDim2D)), kTexDim2D, 0, 1, property);
    CreateDitherMaskTextures();
    gState.nhxRoughness = CreateCurveTexture("VelmoNHxRoughness", 256, 64, &NHxRoughness);
    gState.defaults[kTexDimAny] = gState.defaults[kTexDim2D];
    BindBuiltinTextureProperties();
}

void ReleaseBuiltinTextures()
{
    gState = BuiltinState();
}

Texture2D* GetWhiteTexture()
{
    return gState.white;
}
Texture2D* GetBlackTexture()
{
    return gState.black;
}
Texture2D* GetAttenuationTexture()
{
    return gState.attenuation;
}
Texture2D* GetHaloTexture()
{
    return gState.halo;
}
Cubemap* GetBlackCubeTexture()
{
    return gState.blackCube;
}

Texture* FindBuiltinTexture(const char* name)
{
    Texture* all[] = {gState.normalMap,     gState.white,        gState.black,          gState.randomRotation,
                      gState.red,           gState.grey,         gState.grayscaleRamp,  gState.halo,
                      gState.attenuation,   gState.blackCube,    gState.default2D,      gState.default3D,
                      gState.default2DArray, gState.defaultCubeArray, gState.defaultCube, gState.nhxRoughness,
                      gState.ditherMask2D,  gState.ditherMask3D};
    for (Texture* texture : all)
        if (texture != nullptr && strcmp(texture->GetName(), name) == 0)
            return texture;
    return nullptr;
}

TextureID GetDefaultTextureID(int dimension)
{
    if (dimension < 0 || dimension >= kTexDimCount || gState.defaults[dimension] == nullptr)
        return 0;
    return gState.defaults[dimension]->GetTextureID();
}

const TexEnv& GetDefaultTexEnv(int dimension, bool extra)
{
    if (extra || dimension < 0 || dimension >= kTexDimCount)
        return gState.extraEnv;
    return gState.defaultEnvs[dimension];
}

void BindBuiltinTextureProperties()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    Texture* const bound[21] = {gState.white,         gState.black,         gState.red,
                                gState.grey,          gState.grey,          gState.grayscaleRamp,
                                gState.grayscaleRamp, gState.normalMap,     gState.blackCube,
                                gState.black,         gState.black,         gState.black,
                                gState.white,         gState.black,         gState.black,
                                gState.black,         gState.ditherMask3D,  gState.ditherMask2D,
                                gState.randomRotation, gState.nhxRoughness, gState.blackCube};
    GfxDeviceStateRecord& state = device->GetBuiltinState();
    state.dirty = 1;
    for (int i = 0; i < 21; ++i)
    {
        TexEnv env;
        memcpy(&env, state.textures[i], sizeof(env));
        SetTexEnvTexture(env, bound[i] != nullptr ? static_cast<int32_t>(bound[i]->GetTextureID()) : 0,
                         bound[i] != nullptr ? bound[i]->GetDimension() : 0, 0, 0,
                         static_cast<int32_t>(0xC0000000u + i));
        memcpy(state.textures[i], &env, sizeof(env));
        state.dirty = 1;
    }
}
