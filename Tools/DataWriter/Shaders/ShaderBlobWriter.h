#pragma once
// The writer's own source of shader program blobs (the engine writes a shader's blob tables empty): the
// binary program data of a variant, the program data table of a platform's variants, and the LZ4-compressed
// blob over several platforms' program data.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderProgramData.h"

// One variant's binary program data as the writer lays it out.
struct BinaryProgramDataSource
{
    uint32_t version = kBinaryProgramDataMultisampleVersion + 1;
    uint32_t gpuProgramType = 0;
    std::vector<std::string> keywords;
    std::string code;
    uint32_t sourceMask = 0;
    std::vector<std::pair<int32_t, int32_t>> channels; // (source, target)

    struct Value
    {
        std::string name;
        uint32_t type = 0, rows = 1, columns = 4, isMatrix = 0, arraySize = 0, offset = 0;
    };
    struct Struct
    {
        std::string name;
        uint32_t offset = 0, arraySize = 0, structSize = 0;
        std::vector<Value> members;
    };
    struct Block
    {
        std::string name;
        uint32_t size = 0;
        std::vector<Value> values;
        std::vector<Struct> structs;
    };
    // Block 0 holds the values outside constant buffers; every later block is a constant buffer.
    std::vector<Block> blocks;
    struct Binding
    {
        std::string name;
        uint32_t kind = 0;
        int32_t index = 0;
        uint32_t extra = 0;
        uint32_t multiSampled = 0; // texture bindings of later versions only
    };
    std::vector<Binding> bindings;
};

std::vector<uint8_t> WriteBinaryProgramData(const BinaryProgramDataSource& source);
// The program data table over the blocks, in order.
std::vector<uint8_t> WriteShaderProgramData(const std::vector<std::vector<uint8_t>>& blocks);
// One blob entry per (platform, program data), compressed with LZ4 (high compression) back to back.
ShaderBlob WriteShaderBlob(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries);
