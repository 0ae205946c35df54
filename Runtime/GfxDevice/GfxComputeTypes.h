#pragma once
// What a compute kernel binds, as the compute shader asset stores it and the device resolves it: named
// resources with bind points, the constant buffers of a variant with their parameters, loose uniforms, and
// the per-dispatch resource tables handed to the device.
#include <cstdint>
#include <vector>

// The binding of a buffer's hidden counter (-1, -1: none).
struct ComputeBufferCounter
{
    int32_t bindpoint = -1;
    int32_t offset = -1;
    bool operator==(const ComputeBufferCounter&) const = default;
};

struct ComputeShaderResource
{
    int32_t name = -1;
    int32_t generatedName = -1;
    int32_t bindPoint = 0;
    ComputeBufferCounter counter;
    bool operator==(const ComputeShaderResource&) const = default;
};

struct ComputeShaderBuiltinSampler
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
    bool operator==(const ComputeShaderBuiltinSampler&) const = default;
};

struct ComputeShaderParam
{
    int32_t name = -1;
    int32_t type = 0; // 0 float, 1 int, 2 unsigned
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;
    bool operator==(const ComputeShaderParam&) const = default;
    // Bytes a value of the parameter takes: matrices colCount x 16 (per element), array elements 16 each
    // (a register each), else colCount x 4.
    uint32_t GetByteSize() const
    {
        if (rowCount >= 2)
            return static_cast<uint32_t>(colCount) * 16u *
                   (arraySize >= 1 ? static_cast<uint32_t>(arraySize) : 1u);
        if (arraySize >= 1)
            return static_cast<uint32_t>(arraySize) * 16u;
        return static_cast<uint32_t>(colCount) * 4u;
    }
};

struct ComputeShaderCB
{
    int32_t name = -1;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
    bool operator==(const ComputeShaderCB&) const = default;
};

struct ComputeShaderKernel
{
    int32_t name = -1;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
    uint32_t threadGroupSize[3] = {0, 0, 0};
    bool operator==(const ComputeShaderKernel&) const = default;
};

// A uniform outside constant buffers: the property name id, then five words of the device's (on OpenGL:
// location, base type, rows, columns, array size).
struct ComputeShaderUniform
{
    int32_t words[6] = {-1, 0, 0, 0, 0, 0};
};

inline constexpr int kMaxComputeConstantBuffers = 16;
inline constexpr int kMaxComputeKernelResources = 32;
// Bit of an out-binding's bind point while a texture rather than a buffer is bound there.
inline constexpr uint32_t kComputeOutTextureBit = 0x80000000u;

// The resources of one dispatch, as the kernel state holds them.
struct ComputeResourceTables
{
    int textureCount = 0;
    const uint32_t* textureIDs = nullptr;
    const int32_t* textureDimensions = nullptr;
    const int32_t* textureBindPoints = nullptr;
    int samplerCount = 0;
    const uint32_t* samplers = nullptr;
    int inBufferCount = 0;
    const uint32_t* inBufferIDs = nullptr;
    const int32_t* inBufferBindPoints = nullptr;
    const ComputeBufferCounter* inBufferCounters = nullptr;
    int outCount = 0;
    const uint32_t* outBufferIDs = nullptr;
    const uint32_t* outTextureIDs = nullptr;
    const int32_t* outTextureDimensions = nullptr;
    const int32_t* outBindPoints = nullptr;
    const ComputeBufferCounter* outCounters = nullptr;
};

// The constant buffers of one dispatch.
struct ComputeConstantBufferTables
{
    int count = 0;
    const uint32_t* handles = nullptr;
    uint32_t dirtyMask = 0;
    uint32_t dataSize = 0;
    const uint8_t* data = nullptr;
    const int32_t* sizes = nullptr;
    const int32_t* offsets = nullptr;
    const int32_t* bindPoints = nullptr;
};

// A device compute program (opaque to the engine).
struct GfxComputeProgram;
