// Fuzz entry of the program blob step: the input's first word is the declared decompressed length, the rest
// one LZ4-compressed blob entry. Program data that comes out must have exactly the declared length and a
// block table inside it, and every block it answers must lie inside it; otherwise it must be empty.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Testing/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();
    if (size < 4)
        return 0;
    uint32_t declared;
    std::memcpy(&declared, data, 4);
    declared &= 0xFFFFF; // at most 1 MiB of output per input
    ShaderBlob blob;
    blob.compressedBlob.assign(data + 4, data + size);
    blob.platforms = {GetShaderCompilerPlatform(11)};
    blob.offsets = {0};
    blob.compressedLengths = {static_cast<uint32_t>(size - 4)};
    blob.decompressedLengths = {declared};
    std::vector<uint8_t> programData;
    ReadShaderBlob(blob, 11, programData, "fuzz");
    FuzzCheck(programData.empty() || programData.size() == declared, "shader blob",
              "wrong program data length");
    FuzzCheck(IsValidShaderProgramData(programData.data(), programData.size()), "shader blob",
              "invalid table");
    // The raw input as program data: blocks are answered only inside it.
    std::vector<uint8_t> raw(data, data + size);
    for (uint32_t n = 0; n < 64; ++n)
    {
        const uint8_t* block;
        uint32_t length;
        if (!GetShaderProgramDataBlock(raw, n, &block, &length))
            continue;
        FuzzCheck(block >= raw.data() && block + length <= raw.data() + raw.size(), "shader blob",
                  "block outside");
    }
    return 0;
}
