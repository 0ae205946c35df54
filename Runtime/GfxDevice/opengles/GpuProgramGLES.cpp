#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
GfxDeviceGLES* gProgramDevice = nullptr;

// Columns and rows of a float, vector or square matrix uniform type; false for other types.
bool DescribeFloatType(GLenum type, int& columns, int& rows, int& valueType)
{
    valueType = 0;
    rows = 1;
    switch (type)
    {
    case GL_FLOAT:
        columns = 1;
        return true;
    case GL_FLOAT_VEC2:
        columns = 2;
        return true;
    case GL_FLOAT_VEC3:
        columns = 3;
        return true;
    case GL_FLOAT_VEC4:
        columns = 4;
        return true;
    case GL_FLOAT_MAT2:
        columns = rows = 2;
        return true;
    case GL_FLOAT_MAT3:
        columns = rows = 3;
        return true;
    case GL_FLOAT_MAT4:
        columns = rows = 4;
        return true;
    case GL_INT:
        columns = 1;
        valueType = 1;
        return true;
    case GL_INT_VEC2:
        columns = 2;
        valueType = 1;
        return true;
    case GL_INT_VEC3:
        columns = 3;
        valueType = 1;
        return true;
    case GL_INT_VEC4:
        columns = 4;
        valueType = 1;
        return true;
    default:
        return false;
    }
}

int SamplerDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_3D:
        return 3;
    case GL_SAMPLER_CUBE:
        return 4;
    case GL_SAMPLER_2D_ARRAY:
        return 5;
    default:
        return 2;
    }
}

GpuProgram* CreateGLSLProgram(const void* source, uint32_t size, ProgramCreationOutput& output)
{
    if (gProgramDevice == nullptr)
        return nullptr;
    GpuProgramGLES* program = VELMO_NEW(GpuProgramGLES, kMemGfxDevice)(gProgramDevice->GetApi());
    const char* name = output.shaderName != nullptr ? output.shaderName->c_str() : "<unknown shader>";
    program->Create(static_cast<const char*>(source), size, name);
    *output.CreateParameterSet() = program->GetParameters();
    output.channelMask = static_cast<int32_t>(program->GetGlsl().GetChannelMask());
    return program;
}

const GpuProgramBackends kGlesBackends = {&CreateGLSLProgram, nullptr};
} // namespace

GpuProgramGLES::GpuProgramGLES(GlesApi& api) : m_Glsl(api)
{
    m_Kind = kGpuProgramKindLinkedGLSL;
    m_NotSupported = 1;
}

bool GpuProgramGLES::Create(const char* source, uint32_t size, const char* name)
{
    // The text need not be terminated inside its size.
    const std::string text(source != nullptr ? source : "", source != nullptr ? size : 0);
    if (!m_Glsl.Create(text.c_str(), name))
        return false;
    DescribeParameters();
    m_Glsl.SetParameters(&m_Parameters);
    m_NotSupported = 0;
    return true;
}

void GpuProgramGLES::DescribeParameters()
{
    const std::vector<GlslUniformInfo>& uniforms = m_Glsl.GetUniforms();
    for (size_t i = 0; i < uniforms.size(); ++i)
    {
        const GlslUniformInfo& uniform = uniforms[i];
        // Built-in matrices are the device's own; vectorised matrices are not located by their names.
        if (uniform.builtinMatrix >= 0 || uniform.vectorized)
            continue;
        const int arraySize = uniform.arraySize > 1 ? uniform.arraySize : 0;
        if (uniform.textureUnit >= 0)
        {
            m_Parameters.AddTextureParam(uniform.name.c_str(), uniform.textureUnit, -1, false,
                                         SamplerDimension(uniform.type), nullptr);
            continue;
        }
        int columns, rows, valueType;
        if (!DescribeFloatType(uniform.type, columns, rows, valueType))
            continue;
        if (rows > 1)
            m_Parameters.AddMatrixParam(uniform.name.c_str(), static_cast<int>(i), arraySize, valueType, rows,
                                        columns, -1, -1, 0, nullptr);
        else
            m_Parameters.AddVectorParam(uniform.name.c_str(), static_cast<int>(i), arraySize, valueType,
                                        columns, -1, -1, nullptr);
    }
    m_Parameters.Finalize();
}

void InstallGpuProgramFactoryGLES(GfxDeviceGLES* device)
{
    gProgramDevice = device;
    SetGpuProgramBackends(device != nullptr ? &kGlesBackends : nullptr);
}
