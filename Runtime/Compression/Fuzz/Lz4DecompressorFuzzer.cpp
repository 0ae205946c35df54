// Fuzz entry of the LZ4 block decompressor, which expands blocks read from files (archive blocks,
// shader program blobs). Input: byte 0 selects the compression kind (its low two bits), bytes 1-3 the
// expected expanded size (little-endian, low 18 bits: at most 256 KiB, so that runs stay fast), the
// rest is the compressed block.
// Checks: a block is accepted only when it expands to exactly the expected size; a refused block leaves
// zeros after what it produced; an accepted block compresses and expands back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Compression/Lz4Compressor.h"
#include "Runtime/Testing/FuzzSupport.h"

namespace
{
void Check(bool condition, const char* what)
{
    FuzzCheck(condition, "lz4 block fuzz", what);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();

    if (size < 4)
        return 0;
    int kind = data[0] & 3;
    size_t expected = (size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16) & 0x3FFFF;
    IDecompressor* decompressor = MakeDecompressor(kind, kMemTempAlloc);
    if (decompressor == nullptr)
        return 0;
    std::vector<uint8_t> out(expected + 1, 0xEE);
    size_t sourceLength = size - 4;
    size_t produced = expected;
    bool ok = decompressor->Decompress(data + 4, &sourceLength, out.data(), &produced);
    VELMO_DELETE(decompressor, kMemTempAlloc);
    Check(out[expected] == 0xEE, "wrote past the destination");
    if (!ok)
    {
        for (size_t i = produced; i < expected; ++i)
            Check(out[i] == 0, "a refused block left undefined bytes");
        return 0;
    }
    Check(produced == expected, "accepted a block of another size");

    Lz4Compressor compressor(kind == kCompressionLz4HC);
    std::vector<uint8_t> packed(Lz4Compressor::CompressBound(expected));
    size_t packedLength = packed.size();
    Check(compressor.Compress(out.data(), expected, packed.data(), &packedLength), "compression failed");
    std::vector<uint8_t> back(expected + 1);
    size_t backLength = expected;
    Lz4Decompressor again;
    Check(again.Decompress(packed.data(), &packedLength, back.data(), &backLength), "round trip refused");
    Check(std::memcmp(back.data(), out.data(), expected) == 0, "round trip changed the bytes");
    return 0;
}
