#pragma once
// The parsed form of a shader asset: its declared properties, subshaders and passes with their render
// state, tags and program stages (each stage a list of compiled variants, SerializedSubProgram). Names are
// held as property name ids and tags as tag ids; the defaults are those a record keeps when a stored form
// lacks the field.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Shaders/SerializedSubProgram.h"

enum SerializedPropertyType : int32_t
{
    kSerializedPropColor = 0,
    kSerializedPropVector = 1,
    kSerializedPropFloat = 2,
    kSerializedPropRange = 3,
    kSerializedPropTexture = 4,
};
// A vector or float property flagged so is a colour (converted with the colour space).
inline constexpr uint32_t kSerializedPropFlagColor = 0x20;

struct SerializedTextureProperty
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedTextureProperty)
    std::string defaultName;
    int32_t texDim = 1;
};

struct SerializedProperty
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedProperty)
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int32_t type = 0;
    uint32_t flags = 0;
    float defValue[4] = {};
    SerializedTextureProperty defTexture;
};

// A render-state value: fixed, or the float property it names (name id -1: fixed).
struct SerializedShaderFloatValue
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedShaderFloatValue)
    float val = 0.0f;
    int32_t name = -1;
};

struct SerializedShaderVectorValue
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedShaderVectorValue)
    SerializedShaderFloatValue x, y, z, w;
    int32_t name = -1;
};

struct SerializedShaderRTBlendState
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedShaderRTBlendState)
    SerializedShaderFloatValue srcBlend{1.0f}, destBlend{0.0f}, srcBlendAlpha{1.0f}, destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp, blendOpAlpha, colMask{15.0f};
};

struct SerializedStencilOp
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedStencilOp)
    SerializedShaderFloatValue pass, fail, zFail, comp;
};

// Tag name id -> tag value id; stored as texts.
struct SerializedTagMap
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedTagMap)
    std::map<int32_t, int32_t> tags;
};

struct SerializedShaderState
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedShaderState)
    std::string name;
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap tags;
    int32_t lod = 0;
    bool lighting = false;
};

struct SerializedProgram
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedProgram)
    std::vector<SerializedSubProgram> subPrograms;
};

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

struct SerializedPass
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedPass)
    std::map<std::string, int32_t> nameIndices;
    int32_t type = kSerializedPassNormal;
    SerializedShaderState state;
    uint32_t programMask = 0;
    SerializedProgram programs[6]; // 0 never stored, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
    bool hasInstancingVariant = false;
    std::string useName;
    std::string name;
    std::string textureName;
    SerializedTagMap tags;

    // The name table of the pass's variants: every parameter, buffer, structure and binding name and every
    // keyword gets one index (first met, first numbered), which the records store in place of their names.
    void BuildNameIndices();
    // The names and keyword sets back from the indices after a read (unknown indices change nothing).
    void RestoreNames();
};

struct SerializedSubShader
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedSubShader)
    std::vector<SerializedPass> passes;
    SerializedTagMap tags;
    int32_t lod = 0;
};

struct SerializedShaderDependency
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedShaderDependency)
    std::string from;
    std::string to;
};

struct SerializedProperties
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedProperties)
    std::vector<SerializedProperty> props;
};

struct SerializedShader
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedShader)
    SerializedProperties propInfo;
    std::vector<SerializedSubShader> subShaders;
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<SerializedShaderDependency> dependencies;
    bool disableNoSubshadersMessage = false;
};
