// Fuzz entry of the block read cursor, which the serialized-file reader drives with positions, sizes
// and counts taken from files. Input: byte 0 the block size ((b % 16 + 1) * 4), bytes 1-2 the source
// size (at most 4095), bytes 3-4 and 5-6 the range begin and length (little-endian), then operations of
// three bytes each: the kind, then a 16-bit argument.
// Checks: a read that leaves the cursor sound returns the source's bytes at the position it had and
// moves it past them; a read that fails (or follows a failure) returns zeros; the cursor never reads
// outside the source.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Testing/FuzzSupport.h"

namespace
{
void Check(bool condition, const char* what)
{
    FuzzCheck(condition, "block cursor fuzz", what);
}

uint16_t Word(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();

    if (size < 7)
        return 0;
    const uint64_t blockSize = (data[0] % 16 + 1) * 4;
    const size_t sourceSize = Word(data + 1) & 0xFFF;
    std::vector<uint8_t> source(sourceSize);
    for (size_t i = 0; i < sourceSize; ++i)
        source[i] = static_cast<uint8_t>(i * 13 + i / 256 + 1);
    // Separately allocated blocks, so that a read past a block is caught by the address sanitizer.
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t*> pointers;
    for (size_t at = 0; at < sourceSize; at += blockSize)
    {
        blocks.emplace_back(source.begin() + at, source.begin() + std::min<size_t>(at + blockSize, sourceSize));
        pointers.push_back(blocks.back().data());
    }
    MemoryCacherReadBlocks reader(pointers.empty() ? nullptr : pointers.data(), static_cast<int32_t>(sourceSize), blockSize);
    CachedBlockReader cursor;
    cursor.InitRead(reader, Word(data + 3), Word(data + 5));

    std::vector<uint8_t> out;
    for (size_t at = 7; at + 3 <= size; at += 3)
    {
        const uint16_t argument = Word(data + at + 1);
        const uint64_t position = cursor.GetPosition();
        switch (data[at] % 6)
        {
            case 0:
            {
                out.assign(argument % 600, 0xCD);
                cursor.Read(out.data(), out.size());
                if (!cursor.HasFailed())
                {
                    Check(position + out.size() <= sourceSize, "read past the source");
                    Check(out.empty() || std::memcmp(out.data(), source.data() + position, out.size()) == 0, "wrong bytes");
                    Check(cursor.GetPosition() == position + out.size(), "wrong position after a read");
                }
                else
                {
                    Check(std::vector<uint8_t>(out.size(), 0) == out, "a failing or failed read returned bytes");
                }
                break;
            }
            case 1: cursor.SetPosition(argument); break;
            case 2: cursor.Skip(argument); break;
            case 3: cursor.Align(); break;
            case 4:
            {
                int32_t value = cursor.ReadInt32At(argument);
                if (!cursor.HasFailed())
                {
                    int32_t expected;
                    std::memcpy(&expected, source.data() + argument, 4);
                    Check(value == expected, "wrong positioned value");
                }
                else
                {
                    Check(value == 0, "a failing positioned read returned bytes");
                }
                break;
            }
            default: out.resize(1); out[0] = cursor.ReadByte(); break;
        }
    }
    cursor.End();
    return 0;
}
