#pragma once
// A set of named shader property values of five kinds (floats, vectors, matrices, textures, buffers),
// kept in three flat arrays: names, 32-bit descriptors and value bytes. Properties of one kind stand
// together, kinds in that order; a descriptor holds the value's byte offset in the value array (bits
// 0-19), its element count (bits 20-29), the colour flag (bit 30) and the auxiliary flag (bit 31, a
// vector made for a texture's "_ST", "_TexelSize" or "_HDR"). Values are appended in the order
// properties are added, so an offset never changes once given.
//
// Sheets are reference counted (atomically) and shared; one thread reads or writes a sheet at a time.
// The flat form (GetFlatSize, WriteFlat, ReadFlat) carries a sheet through the threaded device's
// command stream; Transfer stores it through the engine's serialization.
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

// Bytes of one element of each kind.
inline constexpr uint32_t kShaderPropElementSize[kShaderPropKindCount] = {4, 16, 64, 36, 4};

enum ShaderPropertyDescriptorBits : uint32_t
{
    kShaderPropOffsetMask = 0xFFFFF,
    kShaderPropCountShift = 20,
    kShaderPropCountMask = 0x3FF,
    kShaderPropColorFlag = 0x40000000u,
    kShaderPropAuxiliaryFlag = 0x80000000u,
};
inline constexpr int kShaderPropMaxArraySize = 1023;
// The value of a matrix that is found nowhere.
inline constexpr float kShaderPropIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Flags of the setters.
enum ShaderPropertyFlags : uint32_t
{
    kShaderPropFlagColor = 1,  // the value is a colour (converted to linear in linear colour space)
    kShaderPropFlagAddNew = 2, // GetOrAddProperty: always add
};

// Texture dimensions as properties record them.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
    kTexDimCount = 7,
};
const char* GetTextureDimensionName(int dimension);

// The nine words of a texture property's value.
struct ShaderTextureValue
{
    int32_t textureId = 0;
    int32_t dimension = kTexDimNone;
    int32_t declaredDimension = kTexDimAny; // kTexDimAny: no check
    int32_t extra = 0;
    int32_t multiSampled = 0;
    int32_t defaultName = -1;      // FastPropertyName id of the default texture name
    int32_t scaleOffsetIndex = -1; // positions of the auxiliary vectors, counted from the first vector
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;
};
static_assert(sizeof(ShaderTextureValue) == kShaderPropElementSize[kShaderPropTexture]);

// A texture as a program binds it: 16 bytes of the program value buffer's texture section.
struct GfxTextureBinding
{
    int32_t textureUnit;
    int32_t samplerIndex;
    int32_t multiSampled;
    int32_t textureId;
};
static_assert(sizeof(GfxTextureBinding) == 16);

// The device's current built-in parameter values, for lookups of built-in names (null: none).
struct BuiltinShaderParamValues
{
    const float* vectors = nullptr; // 4 floats each
    int vectorCount = 0;
    const float* matrices = nullptr; // 16 floats each
    int matrixCount = 0;
    const ShaderTextureValue* textures = nullptr;
    int textureCount = 0;
    // The default texture of each dimension (texture id), used when a texture is found nowhere.
    int32_t defaultTextureIds[kTexDimCount] = {};
};

// Where a looked-up value came from.
enum ShaderPropertySource : int32_t
{
    kShaderPropSourceLocal = 0,
    kShaderPropSourceGlobal = 1,
    kShaderPropSourceBuiltin = 2,
    kShaderPropSourceDefault = 4,
};

class ShaderPropertySheet;

// A texture property's name with the names of its auxiliary vectors ("_ST", "_TexelSize", "_HDR" after
// the texture's name), derived when first needed.
struct TexturePropertyName
{
    FastPropertyName name;
    FastPropertyName scaleOffset;
    FastPropertyName texelSize;
    FastPropertyName hdr;
    explicit TexturePropertyName(FastPropertyName texture) : name(texture) {}
    // The auxiliary name of slot 0 (_ST), 1 (_TexelSize) or 2 (_HDR).
    FastPropertyName Auxiliary(int slot);
};

struct ShaderPropertyValueLookup
{
    const uint8_t* data;
    int32_t sourceIndex;    // byte offset in the global sheet's values, built-in index, or -1
    int32_t availableCount; // elements available at data
    ShaderPropertySource source;
};

struct ShaderPropertyTextureLookup
{
    ShaderTextureValue texture; // a copy; the default texture of the dimension when not found
    int32_t sourceIndex;
    ShaderPropertySource source;
    bool builtin; // named a built-in texture directly or through a sheet's property
};

struct ShaderPropertyBufferLookup
{
    int32_t value;
    int32_t sourceIndex;
    ShaderPropertySource source; // kShaderPropSourceDefault (value 0) when found nowhere
};

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
  public:
    explicit ShaderPropertySheet(MemLabelId label);
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& other);
    virtual ~ShaderPropertySheet();
    virtual bool HasDynamicEntries() const { return false; }

    void CopyFrom(const ShaderPropertySheet& other);
    void Clear(bool keepMemory);
    void ReserveProperties(int count);
    void ReserveValueBytes(int bytes);

    // Counts and positions.
    bool IsEmpty() const { return m_KindStart[kShaderPropKindCount] == 0; }
    int GetPropertyCount() const { return m_KindStart[kShaderPropKindCount]; }
    int GetKindStart(ShaderPropertyKind kind) const { return m_KindStart[kind]; }
    int GetKindCount(ShaderPropertyKind kind) const { return m_KindStart[kind + 1] - m_KindStart[kind]; }
    FastPropertyName GetName(int position) const { return m_Names[position]; }
    uint32_t GetDescriptor(int position) const { return m_Descriptors[position]; }
    static uint32_t DescriptorOffset(uint32_t d) { return d & kShaderPropOffsetMask; }
    static int DescriptorCount(uint32_t d)
    {
        return static_cast<int>((d >> kShaderPropCountShift) & kShaderPropCountMask);
    }
    int GetElementCount(int position) const { return DescriptorCount(m_Descriptors[position]); }
    const uint8_t* GetValueData(int position) const
    {
        return m_Values.data() + DescriptorOffset(m_Descriptors[position]);
    }
    uint8_t* GetValueData(int position)
    {
        return m_Values.data() + DescriptorOffset(m_Descriptors[position]);
    }
    const dynamic_array<uint8_t>& GetValues() const { return m_Values; }

    // The position of the property within its kind's block, or -1.
    int FindProperty(FastPropertyName name, ShaderPropertyKind kind) const;
    bool HasProperty(FastPropertyName name) const;
    int GetOrAddProperty(FastPropertyName name, ShaderPropertyKind kind, int elements, uint32_t flags);
    int AddNewPropertyUninitialized(FastPropertyName name, ShaderPropertyKind kind, int elements);

    // Setters: each finds or adds the property.
    void SetFloat(FastPropertyName name, float value, uint32_t flags = 0);
    void SetVector(FastPropertyName name, const float value[4], uint32_t flags = 0);
    void SetMatrix(FastPropertyName name, const float value[16], uint32_t flags = 0);
    void SetBuffer(FastPropertyName name, int32_t bufferId, uint32_t flags = 0);
    // count elements of a float, vector or matrix property (source null: zeros); at most 1023. Returns
    // the property's position, -1 for a count of 0.
    int SetArrayProperty(FastPropertyName name, ShaderPropertyKind kind, const void* source, int count);
    void SetTextureWithDimension(FastPropertyName name, int32_t textureId, int32_t dimension,
                                 int32_t extra = 0);
    void SetTextureValue(FastPropertyName name, const ShaderTextureValue& value);

    // Texture properties with their auxiliary vectors. A property these add starts as no texture with
    // "_ST" (1, 1, 0, 0), "_TexelSize" (1, 1, 1, 1) and "_HDR" (1, 1, 0, 0). SetTextureById stores a 2D
    // texture and its texel size (id 0: no texture, texel size (1, 1, 1, 1)); the HDR vector becomes
    // (1, 1, 0, 0). Scale and offset snap to exactly (1, 1) and (0, 0) within 0.000001.
    void SetTextureById(TexturePropertyName& name, int32_t textureId, const float texelSize[4]);
    void SetTextureScaleOffset(TexturePropertyName& name, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(TexturePropertyName& name, int component, float value);
    // Copies the source's texture value (its first six words) and its auxiliary vectors.
    void CopyTextureProperty(TexturePropertyName& name, const ShaderPropertySheet& source);
    // One component of a vector; a missing vector takes the others from defaultVector.
    void SetVectorComponent(FastPropertyName name, int component, const float defaultVector[4],
                            uint32_t flags, float value);
    // Floats and vectors of first blended with those of second (missing ones are 0) by t, colours in
    // gamma space.
    void Lerp(const ShaderPropertySheet& first, const ShaderPropertySheet& second, float t);
    // Values as they were given: colour-flagged ones back in gamma space when the colour space is linear.
    float GetFloatAsGiven(int position) const;
    void GetVectorAsGiven(int position, float out[4]) const;

    // Getters of missing properties answer 0, (0, 0, 0, 0) and the identity.
    float GetFloat(FastPropertyName name) const;
    void GetVector(FastPropertyName name, float out[4]) const;
    void GetMatrix(FastPropertyName name, float out[16]) const;
    const ShaderTextureValue* GetTextureValue(FastPropertyName name) const;
    // The value offset of a buffer property, or -1.
    int FindBufferValueOffset(FastPropertyName name) const;

    // Recomputes both hashes: the layout hash over names and descriptors, the full hash over those and
    // the values (0 and 0 for an empty sheet). Setters do not keep them current.
    void ComputeHash();

    // Every texture value with this id gets id 0.
    void ClearTextureReferences(int32_t textureId);

    // Flat form: 6 kind boundaries, names, descriptors, value bytes, full hash, layout hash.
    uint32_t GetFlatSize() const;
    void WriteFlat(uint8_t* block) const;
    // Makes this sheet read a flat block in place (a block at an address that is not 4-aligned is
    // copied): the sheet must not outlive the block, and its values live in the block. Growing the
    // sheet afterwards copies it into memory of its own. False, leaving the sheet empty, when the block
    // is malformed (sizes, boundaries or offsets out of range).
    bool ReadFlat(uint8_t* block, uint32_t size);

    uint32_t GetFullHash() const { return m_FullHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    uint8_t GetFlagByte() const { return m_FlagByte; }

    // Stored form: the boundaries, names, descriptors, values and hashes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "ShaderPropertySheet"; }
    static constexpr bool kMightContainPPtr = false;

  private:
    int FindOrAddTextureWithAuxiliaries(TexturePropertyName& name);
    // Writes an auxiliary vector of the texture property, adding it (with its position) when needed.
    void SetAuxiliaryVector(TexturePropertyName& name, int slot, const float value[4],
                            uint32_t extraFlags = 0);
    // Stores id and dimension, then reports a dimension the property does not declare.
    void StoreTexture(int position, FastPropertyName name, int32_t textureId, int32_t dimension,
                      int32_t extra, int32_t multiSampled);

    // Boundaries rise from 0, every descriptor's value lies inside valueBytes.
    static bool IsValidLayout(const int32_t kindStart[kShaderPropKindCount + 1], const uint32_t* descriptors,
                              uint32_t valueBytes);

    int32_t m_KindStart[kShaderPropKindCount + 1];
    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_FullHash;
    uint32_t m_LayoutHash;
    uint8_t m_FlagByte;
};

// The engine-wide sheet of global shader properties.
ShaderPropertySheet& GetGlobalShaderProperties();

// Lookups for program values: the local sheet, then the global sheet, then the built-in device values
// (for built-in names), else a default. Either sheet and the built-ins may be null.
ShaderPropertyValueLookup LookupShaderPropertyValue(const ShaderPropertySheet* local,
                                                    const ShaderPropertySheet* global,
                                                    const BuiltinShaderParamValues* builtins,
                                                    FastPropertyName name, ShaderPropertyKind kind);
ShaderPropertyTextureLookup LookupShaderPropertyTexture(const ShaderPropertySheet* local,
                                                        const ShaderPropertySheet* global,
                                                        const BuiltinShaderParamValues* builtins,
                                                        FastPropertyName name, int dimension);
ShaderPropertyBufferLookup LookupShaderPropertyBuffer(const ShaderPropertySheet* local,
                                                      const ShaderPropertySheet* global,
                                                      FastPropertyName name);
// The binding of a texture value on a unit; a multisampling mismatch between texture and sampler logs
// and binds without multisampling.
GfxTextureBinding MakeTextureBinding(const ShaderTextureValue& texture, int unit, int samplerIndex,
                                     bool samplerMultiSampled);
