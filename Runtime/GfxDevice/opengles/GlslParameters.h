#pragma once
// Program values into the GLSL back end: a program value buffer (the global list, one list per constant
// buffer, textures, buffers, samplers) walked into the program's uniform cache and the device's constant
// buffers, its texture bindings collected for the device. Every header, count and element is checked
// against the buffer's end before it is read.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlesConstantBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesUniformCache.h"

// Bytes one element of the parameter takes in a value buffer: 64 a matrix, 4 a scalar, 16 otherwise.
uint32_t GetGlslValueElementBytes(const ProgramValueParam& param);

// Stores the values with `stamp`; with `bindConstantBuffers`, each constant buffer of the parameters takes
// its bind index as binding point. False (logged, the values read so far kept) for a malformed buffer.
bool ApplyGlslParameters(const ProgramParameterSet& params, const uint8_t* data, size_t size, uint32_t stamp,
                         GlesUniformCache& cache, GlesConstantBufferSet& constantBuffers,
                         bool bindConstantBuffers, std::vector<GfxTextureBinding>& textures);
