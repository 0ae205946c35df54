#pragma once
// Compute shader objects from GLSL sources: one text holds the kernels, each declared by a line
// "#pragma kernel <Name> <x> <y> <z>" (its thread group size) and compiled with "KERNEL_<Name>" defined.
// The writer makes one variant per OpenGL family: OpenGL ES 3.1 (renderer 11, level 3, "#version 310 es")
// and OpenGL 4.3 (renderer 17, level 10, "#version 430"); devices of a higher level of the family fall back
// to them. A kernel's code is its whole GLSL text; the device finds its resources by reflection.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/ComputeShader.h"

struct ComputeKernelDeclaration
{
    std::string name;
    uint32_t threadGroupSize[3] = {1, 1, 1};
};

// The kernel declarations of a source; false with the line and the reason in *error for a malformed one
// or a source without kernels.
bool ParseComputeKernels(const std::string& source, std::vector<ComputeKernelDeclaration>& kernels,
                         std::string* error);
// The text of one kernel for a family (desktop or ES): version line, the kernel's define, the source.
std::string ComputeKernelText(const std::string& source, const std::string& kernel, bool desktop);
// Both variants of a source; false (with *error) when it declares no valid kernel.
bool BuildComputeVariants(const std::string& source, std::vector<ComputeShaderVariant>& variants,
                          std::string* error);
