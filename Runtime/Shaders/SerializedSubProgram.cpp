#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Utilities/StringFormat.h"

bool ParserBindChannels::IsValidBinding(int source, int target, ShaderErrors* errors)
{
    const bool valid = (source == 0 && target == 0) || target == -1 ||
                       (target >= kFirstGenericAttributeTarget && target <= kLastGenericAttributeTarget) ||
                       (source == 1 && target == 2) || (source == 2 && target == 1) ||
                       (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!valid && errors != nullptr)
        errors->AddError(FormatString("Invalid channel binding (%d to %d)", source, target).c_str());
    return valid;
}

bool ParserBindChannels::Bind(int source, int target, bool validate, ShaderErrors* errors)
{
    if (validate && !IsValidBinding(source, target, errors))
        return false;
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& pair : channels)
            if (pair.target == target)
            {
                pair.source = static_cast<int8_t>(source);
                replaced = true;
                break;
            }
        if (!replaced)
            channels.push_back({static_cast<int8_t>(source), static_cast<int8_t>(target)});
    }
    // Sources outside the mask's bits are not channels; they mark nothing.
    if (source >= 0 && source < 32)
        sourceMap |= 1u << source;
    return true;
}

void SerializedSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    SerializedConstantBuffer buffer;
    buffer.name = name;
    buffer.size = size;
    constantBuffers.push_back(std::move(buffer));
}

void SerializedSubProgram::AddConstantBufferBinding(const std::string& name, int index)
{
    constantBufferBindings.push_back({name, -1, index});
}

SerializedStructParameter* SerializedSubProgram::FindStructForMember(const std::string& name,
                                                                     std::string& member)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos || constantBuffers.empty())
        return nullptr;
    const std::string structName = name.substr(0, dot);
    for (SerializedStructParameter& s : constantBuffers.back().structParams)
        if (s.name == structName)
        {
            member = name.substr(dot + 1);
            return &s;
        }
    return nullptr;
}

void SerializedSubProgram::AddVectorParam(const std::string& name, int offset, int arraySize, int type,
                                          int columns)
{
    SerializedVectorParameter param;
    param.index = offset;
    param.arraySize = arraySize;
    param.type = static_cast<int8_t>(type);
    param.dim = static_cast<int8_t>(columns);
    std::string member;
    if (SerializedStructParameter* s = FindStructForMember(name, member))
    {
        param.name = member;
        s->vectorMembers.push_back(std::move(param));
        return;
    }
    param.name = name;
    (constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams)
        .push_back(std::move(param));
}

void SerializedSubProgram::AddMatrixParam(const std::string& name, int offset, int arraySize, int type,
                                          int rows)
{
    SerializedMatrixParameter param;
    param.index = offset;
    param.arraySize = arraySize;
    param.type = static_cast<int8_t>(type);
    param.rowCount = static_cast<int8_t>(rows);
    std::string member;
    if (SerializedStructParameter* s = FindStructForMember(name, member))
    {
        param.name = member;
        s->matrixMembers.push_back(std::move(param));
        return;
    }
    param.name = name;
    (constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams)
        .push_back(std::move(param));
}

void SerializedSubProgram::AddStructParam(const std::string& name, int offset, int arraySize, int structSize)
{
    if (constantBuffers.empty())
        return;
    SerializedStructParameter param;
    param.name = name;
    param.index = offset;
    param.arraySize = arraySize;
    param.structSize = structSize;
    constantBuffers.back().structParams.push_back(std::move(param));
}

void SerializedSubProgram::AddTextureParam(const std::string& name, int index, int samplerIndex,
                                           bool multiSampled, int dimension)
{
    SerializedTextureParameter param;
    param.name = name;
    param.index = index;
    param.samplerIndex = samplerIndex;
    param.multiSampled = multiSampled;
    param.dim = static_cast<int8_t>(dimension);
    textureParams.push_back(std::move(param));
}

void SerializedSubProgram::AddBufferParam(const std::string& name, int index)
{
    bufferParams.push_back({name, -1, index});
}

void SerializedSubProgram::AddUAVParam(const std::string& name, int index, int originalIndex)
{
    uavParams.push_back({name, -1, index, originalIndex});
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int bindPoint)
{
    samplers.push_back({sampler, bindPoint});
}
