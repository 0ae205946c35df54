// The stored form of a shader's parsed form: every record with its fields in order, the alignment points
// and versions; property names and tags are texts on disk and ids in memory, and the names of a pass's
// variants are stored once in its name table.
#include <string>
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderTags.h"

// Standard strings are stored like engine strings: "string" holding an "Array" of "data" "char", padded.
template <> struct ArrayAccess<std::string>
{
    typedef char value_type;
    static size_t Size(const std::string& c) { return c.size(); }
    static void Resize(std::string& c, size_t n) { c.resize(n); }
    static char* Data(std::string& c) { return c.data(); }
};

template <> struct SerializeTraits<std::string>
{
    static const char* GetTypeString(const std::string*) { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 4;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

namespace
{
// A property name id as its text.
template <class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, int32_t& id, const char* name)
{
    std::string text;
    if constexpr (!TransferFunction::IsReading())
        if (id != -1)
            text = FastPropertyName::GetName(id);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            id = text.empty() ? -1 : FastPropertyName::InitId(text.c_str());
}
} // namespace

template <class TransferFunction> void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    std::map<std::string, std::string> texts;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& [name, value] : tags)
            texts.emplace(ShaderTagMap::GetTagName(name).c_str(), ShaderTagMap::GetTagName(value).c_str());
    transfer.Transfer(texts, "tags");
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        tags.clear();
        for (const auto& [name, value] : texts)
            tags[ShaderTagMap::GetTagID(name.c_str())] = ShaderTagMap::GetTagID(value.c_str());
    }
}

template <class TransferFunction> void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(defaultName, "m_DefaultName");
    transfer.Transfer(texDim, "m_TexDim");
}

template <class TransferFunction> void SerializedProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(description, "m_Description");
    transfer.Transfer(attributes, "m_Attributes");
    transfer.Align();
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(flags, "m_Flags");
    transfer.Transfer(defValue[0], "m_DefValue[0]");
    transfer.Transfer(defValue[1], "m_DefValue[1]");
    transfer.Transfer(defValue[2], "m_DefValue[2]");
    transfer.Transfer(defValue[3], "m_DefValue[3]");
    transfer.Transfer(defTexture, "m_DefTexture");
}

template <class TransferFunction> void SerializedProperties::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(props, "m_Props");
    transfer.Align();
}

template <class TransferFunction> void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}

template <class TransferFunction> void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name, "name");
}

template <class TransferFunction> void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template <class TransferFunction> void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

template <class TransferFunction> void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "m_Name");
    for (int i = 0; i < 8; ++i)
    {
        char field[16];
        snprintf(field, sizeof(field), "rtBlend%d", i);
        transfer.Transfer(rtBlend[i], field);
    }
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    transfer.Align();
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        // Version 1 kept one blend state in the state itself: it becomes target 0's.
        if (transfer.IsVersionAtMost(1))
        {
            SerializedShaderRTBlendState& target = rtBlend[0];
            transfer.Transfer(target.srcBlend, "srcBlend");
            transfer.Transfer(target.destBlend, "destBlend");
            transfer.Transfer(target.srcBlendAlpha, "srcBlendAlpha");
            transfer.Transfer(target.destBlendAlpha, "destBlendAlpha");
            transfer.Transfer(target.blendOp, "blendOp");
            transfer.Transfer(target.blendOpAlpha, "blendOpAlpha");
            transfer.Transfer(target.colMask, "colMask");
        }
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(tags, "m_Tags");
    transfer.Transfer(lod, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template <class TransferFunction> void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(source, "source");
    transfer.Transfer(target, "target");
}

template <class TransferFunction> void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(channels, "m_Channels");
    transfer.Align();
    transfer.Transfer(sourceMap, "m_SourceMap");
}

template <class TransferFunction> void SerializedVectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(index, "m_Index");
    transfer.Transfer(arraySize, "m_ArraySize");
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction> void SerializedMatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(index, "m_Index");
    transfer.Transfer(arraySize, "m_ArraySize");
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(rowCount, "m_RowCount");
    transfer.Align();
}

template <class TransferFunction> void SerializedTextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(index, "m_Index");
    transfer.Transfer(samplerIndex, "m_SamplerIndex");
    transfer.Transfer(multiSampled, "m_MultiSampled");
    transfer.Transfer(dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction> void SerializedBufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(index, "m_Index");
}

template <class TransferFunction> void SerializedStructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(index, "m_Index");
    transfer.Transfer(arraySize, "m_ArraySize");
    transfer.Transfer(structSize, "m_StructSize");
    transfer.Transfer(vectorMembers, "m_VectorMembers");
    transfer.Align();
    transfer.Transfer(matrixMembers, "m_MatrixMembers");
    transfer.Align();
}

template <class TransferFunction> void SerializedConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(matrixParams, "m_MatrixParams");
    transfer.Align();
    transfer.Transfer(vectorParams, "m_VectorParams");
    transfer.Align();
    transfer.Transfer(structParams, "m_StructParams");
    transfer.Align();
    transfer.Transfer(size, "m_Size");
}

template <class TransferFunction> void SerializedUAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameIndex, "m_NameIndex");
    transfer.Transfer(index, "m_Index");
    transfer.Transfer(originalIndex, "m_OriginalIndex");
}

template <class TransferFunction> void SerializedSamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template <class TransferFunction> void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(blobIndex, "m_BlobIndex");
    transfer.Transfer(channels, "m_Channels");
    transfer.Transfer(keywordIndices, "m_KeywordIndices");
    transfer.Align();
    transfer.Transfer(shaderHardwareTier, "m_ShaderHardwareTier");
    transfer.Transfer(gpuProgramType, "m_GpuProgramType");
    transfer.Align();
    transfer.Transfer(vectorParams, "m_VectorParams");
    transfer.Align();
    transfer.Transfer(matrixParams, "m_MatrixParams");
    transfer.Align();
    transfer.Transfer(textureParams, "m_TextureParams");
    transfer.Align();
    transfer.Transfer(bufferParams, "m_BufferParams");
    transfer.Align();
    transfer.Transfer(constantBuffers, "m_ConstantBuffers");
    transfer.Align();
    transfer.Transfer(constantBufferBindings, "m_ConstantBufferBindings");
    transfer.Align();
    transfer.Transfer(uavParams, "m_UAVParams");
    transfer.Align();
    transfer.Transfer(samplers, "m_Samplers");
    transfer.Align();
    transfer.Transfer(shaderRequirements, "m_ShaderRequirements");
}

template <class TransferFunction> void SerializedProgram::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(subPrograms, "m_SubPrograms");
    transfer.Align();
}

template <class TransferFunction> void SerializedPass::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsWriting())
        BuildNameIndices();
    transfer.Transfer(nameIndices, "m_NameIndices");
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(state, "m_State");
    transfer.Transfer(programMask, "m_ProgramMask");
    transfer.Transfer(programs[1], "progVertex");
    transfer.Transfer(programs[2], "progFragment");
    transfer.Transfer(programs[3], "progGeometry");
    transfer.Transfer(programs[4], "progHull");
    transfer.Transfer(programs[5], "progDomain");
    transfer.Transfer(hasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(useName, "m_UseName");
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(textureName, "m_TextureName");
    transfer.Transfer(tags, "m_Tags");
    if constexpr (TransferFunction::IsReading())
        RestoreNames();
}

template <class TransferFunction> void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(passes, "m_Passes");
    transfer.Align();
    transfer.Transfer(tags, "m_Tags");
    transfer.Transfer(lod, "m_LOD");
}

template <class TransferFunction> void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template <class TransferFunction> void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(propInfo, "m_PropInfo");
    transfer.Transfer(subShaders, "m_SubShaders");
    transfer.Align();
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(customEditorName, "m_CustomEditorName");
    transfer.Transfer(fallbackName, "m_FallbackName");
    transfer.Transfer(dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(disableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    transfer.Align();
}

template void SerializedShader::Transfer<StreamedWriteTransfer>(StreamedWriteTransfer&);
template void SerializedShader::Transfer<StreamedReadTransfer>(StreamedReadTransfer&);
template void SerializedShader::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);
template void SerializedShader::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void SerializedShader::Transfer<SafeReadTransfer>(SafeReadTransfer&);
