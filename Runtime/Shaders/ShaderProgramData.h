#pragma once
// A shader's compiled programs: the per-platform blob its asset stores (parallel tables of platform codes,
// offsets and lengths over LZ4-compressed bytes), the program data of the running platform decompressed
// from it (a table of per-variant blocks), and the binary program data of one block, read into a
// SerializedSubProgram. Every count, length and offset is checked against the bytes there are before it
// is used.
//
// Program data, all words unsigned 32-bit little-endian: count, then per block {offset from the start of
// the data, length}, then the blocks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Shaders/SerializedSubProgram.h"

inline constexpr uint32_t kMinBinaryProgramDataVersion = 201609010;
// Later versions have structures in their parameter blocks.
inline constexpr uint32_t kBinaryProgramDataStructVersion = 201703279;
// Later versions have a multisampled word in texture bindings.
inline constexpr uint32_t kBinaryProgramDataMultisampleVersion = 201708219;
// Decompressed entries larger than this are refused.
inline constexpr uint32_t kMaxShaderBlobEntrySize = 0x7FFFFFFEu;
// The device type of the null device: it takes the first entry whatever its platform.
inline constexpr int kNullDeviceType = 4;

inline constexpr char kShaderBlobPlatformMissing[] =
    "Desired shader compiler platform %u is not available in shader blob";

// The stored blob: four tables of equal length and the compressed bytes.
struct ShaderBlob
{
    std::vector<uint32_t> platforms;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> compressedLengths;
    std::vector<uint32_t> decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};

// The shader compiler platform code of a graphics device type (21 for types outside the table).
uint32_t GetShaderCompilerPlatform(int deviceType);
// The entry for the device type: the first whose platform matches (the null device takes entry 0); -1,
// with the error above, when no entry matches, since another platform's programs would not run here.
int SelectShaderBlobPlatform(const std::vector<uint32_t>& platforms, int deviceType);
// Decompresses one entry into programData (LZ4). An entry with a zero length or outside the compressed
// bytes leaves programData as it was. Program data that does not decompress to exactly the declared length,
// or whose block table does not fit it, is refused: programData is emptied and an error names the shader.
void DecompressShaderBlobEntry(const std::vector<uint8_t>& compressedBlob, std::vector<uint8_t>& programData,
                               uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset,
                               const char* shaderName);
// The blob step of a shader read: selects the device type's entry and decompresses it into programData.
// Tables of different lengths are refused with an error (programData untouched).
void ReadShaderBlob(const ShaderBlob& blob, int deviceType, std::vector<uint8_t>& programData,
                    const char* shaderName);
// True when the data is empty or its block table lies wholly inside it (every block too).
bool IsValidShaderProgramData(const uint8_t* data, size_t size);
// Block n of valid program data; false (null and 0) for empty data or n past the count.
bool GetShaderProgramDataBlock(const std::vector<uint8_t>& programData, uint32_t n, const uint8_t** block,
                               uint32_t* length);

// The GPU program type of a block, 0 when the block is shorter than 8 bytes or older than the first version.
int GetBinaryProgramDataType(const uint8_t* begin, const uint8_t* end);
// The block read into a new record (blob index -1, tier 3), or null when it is older than the first
// version or any field would end past its end.
std::unique_ptr<SerializedSubProgram> ReadBinaryProgramData(const uint8_t* begin, const uint8_t* end);
