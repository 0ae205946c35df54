// Per-draw property sheets on the OpenGL ES device. A pass's value buffer (SetShadersThreadable) gives
// every uniform and texture of its program the material's value; a renderer's sheet (a sprite's texture,
// a command buffer's properties) then replaces, for the draws up to the next pass, only the values it
// holds. The pass's buffer is kept so that a second sheet of the same pass starts from the material's
// values again rather than from the first sheet's.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

void GfxDeviceGLES::KeepPassValues(GpuProgram* program, const uint8_t* values, uint32_t size)
{
    m_PassValuesReplaced = false;
    if (program == nullptr || program->m_Kind != kGpuProgramKindLinkedGLSL)
    {
        m_PassProgram = nullptr;
        m_PassValues.clear();
        return;
    }
    m_PassProgram = program;
    if (values != nullptr)
        m_PassValues.assign(values, values + size);
    else
        m_PassValues.clear();
}

void GfxDeviceGLES::SetShaderProperties(const ShaderPropertySheet& sheet)
{
    if (m_PassProgram == nullptr || sheet.IsEmpty())
        return;
    GpuProgramGLES& program = *static_cast<GpuProgramGLES*>(m_PassProgram);
    GlslProgramGLES& glsl = program.GetGlsl();
    // Another program bound since the pass (a blit, a plug-in's) is not the one the values describe.
    if (m_Program != &glsl || !glsl.IsSupported())
        return;
    const auto apply = [&](const uint8_t* data, size_t size)
    {
        m_BoundTextures.clear();
        glsl.ApplyParameters(data, size, m_ConstantBuffers, false, m_BoundTextures);
        if (!m_BoundTextures.empty())
            SetTextures(0, static_cast<int32_t>(m_BoundTextures.size()), m_BoundTextures.data());
    };
    if (m_PassValuesReplaced)
        apply(m_PassValues.data(), m_PassValues.size());
    dynamic_array<uint8_t> values(kMemTempAlloc);
    program.GetParameters().WriteSheetValues(sheet, values);
    apply(values.data(), values.size());
    m_PassValuesReplaced = true;
}
