#pragma once
// A linked GLSL program as a device GPU program (kind 6): the OpenGL ES device's program factory builds it
// from a variant's GLSL text (both stages in one text) and describes its loose uniforms and samplers as a
// parameter set, which the creator takes from ProgramCreationOutput::parameterSet. Binding it through
// SetShadersThreadable makes it the device's program and stores the value buffer's values.
#include <cstdint>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"

class GfxDeviceGLES;

inline constexpr int32_t kGpuProgramKindLinkedGLSL = 6;

class GpuProgramGLES : public GpuProgram
{
  public:
    explicit GpuProgramGLES(GlesApi& api);
    // Compiles and links; false (logged by the GLSL program) when that fails: the program is then not
    // supported.
    bool Create(const char* source, uint32_t size, const char* name);
    GlslProgramGLES& GetGlsl() { return m_Glsl; }
    const ProgramParameterSet& GetParameters() const { return m_Parameters; }

  private:
    void DescribeParameters();
    GlslProgramGLES m_Glsl;
    ProgramParameterSet m_Parameters;
};

// Installs the GLSL program factory of the device (null: none).
void InstallGpuProgramFactoryGLES(GfxDeviceGLES* device);
