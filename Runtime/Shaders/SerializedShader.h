#pragma once
// The parsed form of a shader asset: its declared properties, subshaders and passes with their render
// state, tags and program stages (each stage a list of compiled variants, SerializedSubProgram). Names are
// held as property name ids and tags as tag ids; the defaults are those a record keeps when a stored form
// lacks the field.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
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
    std::string defaultName;
    int32_t texDim = 1;
};

struct SerializedProperty
{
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
    float val = 0.0f;
    int32_t name = -1;
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    int32_t name = -1;
};

struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f}, destBlend{0.0f}, srcBlendAlpha{1.0f}, destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp, blendOpAlpha, colMask{15.0f};
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;
};

using SerializedTagMap = std::map<int32_t, int32_t>; // tag name id -> tag value id

struct SerializedShaderState
{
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
};

struct SerializedSubShader
{
    std::vector<SerializedPass> passes;
    SerializedTagMap tags;
    int32_t lod = 0;
};

struct SerializedShaderDependency
{
    std::string from;
    std::string to;
};

struct SerializedShader
{
    std::vector<SerializedProperty> props;
    std::vector<SerializedSubShader> subShaders;
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<SerializedShaderDependency> dependencies;
    bool disableNoSubshadersMessage = false;
};
