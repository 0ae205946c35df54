#pragma once
// The records of one compiled shader variant as a shader asset stores it and as its binary program data
// (one entry of the shader's program data) describes it: channel bindings, keywords, parameters, constant
// buffers, structures, bindings and samplers, with the builders that the binary program data reader calls.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderErrors;

// Mesh channels (sources) 0 position, 1 normal, 2 colour, 3-6 texture coordinates 0-3, 7 tangent; targets
// -1 none, 0 position, 1 colour, 2 normal, 3-11 texture coordinates, 12-27 generic attributes 0-15.
inline constexpr int kFirstGenericAttributeTarget = 12;
inline constexpr int kLastGenericAttributeTarget = 27;

struct ShaderBindChannel
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(ShaderBindChannel)
    int8_t source = 0;
    int8_t target = 0;
};

struct ParserBindChannels
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(ParserBindChannels)
    std::vector<ShaderBindChannel> channels;
    uint32_t sourceMap = 0;

    // Records source -> target (a pair with the same target takes the new source; target -1 stores no
    // pair) and marks the source as read. With `validate`, an illegal pair changes nothing: false and, when
    // `errors` is given, "Invalid channel binding (%d to %d)" added to the shader's errors.
    bool Bind(int source, int target, bool validate, ShaderErrors* errors = nullptr);
    static bool IsValidBinding(int source, int target, ShaderErrors* errors = nullptr);
};

struct SerializedVectorParameter
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedVectorParameter)
    std::string name;
    int32_t nameIndex = -1;
    int32_t index = 0;
    int32_t arraySize = 0;
    int8_t type = 0;
    int8_t dim = 0;
};

struct SerializedMatrixParameter
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedMatrixParameter)
    std::string name;
    int32_t nameIndex = -1;
    int32_t index = 0;
    int32_t arraySize = 0;
    int8_t type = 0;
    int8_t rowCount = 0;
};

struct SerializedTextureParameter
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedTextureParameter)
    std::string name;
    int32_t nameIndex = -1;
    int32_t index = 0;
    int32_t samplerIndex = -1;
    bool multiSampled = false;
    int8_t dim = 0;
};

struct SerializedBufferBinding
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedBufferBinding)
    std::string name;
    int32_t nameIndex = -1;
    int32_t index = 0;
};

struct SerializedStructParameter
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedStructParameter)
    std::string name;
    int32_t nameIndex = -1;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t structSize = 0;
    std::vector<SerializedVectorParameter> vectorMembers;
    std::vector<SerializedMatrixParameter> matrixMembers;
};

struct SerializedConstantBuffer
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedConstantBuffer)
    std::string name;
    int32_t nameIndex = -1;
    std::vector<SerializedMatrixParameter> matrixParams;
    std::vector<SerializedVectorParameter> vectorParams;
    std::vector<SerializedStructParameter> structParams;
    int32_t size = 0;
};

struct SerializedUAVParameter
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedUAVParameter)
    std::string name;
    int32_t nameIndex = -1;
    int32_t index = 0;
    int32_t originalIndex = 0;
};

struct SerializedSamplerParameter
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedSamplerParameter)
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
};

inline constexpr uint32_t kNoBlobIndex = 0xFFFFFFFFu;

struct SerializedSubProgram
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SerializedSubProgram)
    uint32_t blobIndex = kNoBlobIndex;
    ParserBindChannels channels;
    std::vector<uint16_t> keywordIndices;
    int8_t shaderHardwareTier = 3; // above 2: every tier
    int8_t gpuProgramType = 0;
    std::vector<SerializedVectorParameter> vectorParams;
    std::vector<SerializedMatrixParameter> matrixParams;
    std::vector<SerializedTextureParameter> textureParams;
    std::vector<SerializedBufferBinding> bufferParams;
    std::vector<SerializedConstantBuffer> constantBuffers;
    std::vector<SerializedBufferBinding> constantBufferBindings;
    std::vector<SerializedUAVParameter> uavParams;
    std::vector<SerializedSamplerParameter> samplers;
    int32_t shaderRequirements = 0;
    // In memory only: the compiled code and the keywords (restored from keywordIndices).
    std::vector<uint8_t> code;
    ShaderKeywordSet keywords;

    // Builders. Vector and matrix parameters named "structure.member" go to that structure of the last
    // constant buffer when it has one of that name; otherwise, with their whole name, to the last constant
    // buffer, or to the record's own lists before any constant buffer. A structure without a constant
    // buffer is dropped.
    void AddConstantBuffer(const std::string& name, int size);
    void AddConstantBufferBinding(const std::string& name, int index);
    void AddVectorParam(const std::string& name, int offset, int arraySize, int type, int columns);
    void AddMatrixParam(const std::string& name, int offset, int arraySize, int type, int rows);
    void AddStructParam(const std::string& name, int offset, int arraySize, int structSize);
    void AddTextureParam(const std::string& name, int index, int samplerIndex, bool multiSampled,
                         int dimension);
    void AddBufferParam(const std::string& name, int index);
    void AddUAVParam(const std::string& name, int index, int originalIndex);
    void AddSampler(uint32_t sampler, int bindPoint);

  private:
    SerializedStructParameter* FindStructForMember(const std::string& name, std::string& member);
};
