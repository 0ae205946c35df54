#include "Runtime/Compression/LzmaDecompressor.h"
#include <cstdint>
#include <cstring>
#include <lzma/LzmaDec.h>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// The SDK allocates its probability tables through this, with the decompressor's label.
struct LabelledAllocator : ISzAlloc
{
    explicit LabelledAllocator(MemLabelId memLabel) : label(memLabel)
    {
        Alloc = [](void* self, size_t size) -> void* {
            return VELMO_MALLOC(Of(self).label, size);
        };
        Free = [](void* self, void* address) {
            if (address != nullptr)
                VELMO_FREE(Of(self).label, address);
        };
    }
    static LabelledAllocator& Of(void* self) { return static_cast<LabelledAllocator&>(*static_cast<ISzAlloc*>(self)); }
    MemLabelId label;
};

void ZeroFrom(void* destination, size_t from, size_t size)
{
    if (size > from)
        std::memset(static_cast<Byte*>(destination) + from, 0, size - from);
}
} // namespace

bool LzmaDecompressor::Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength)
{
    const size_t available = *sourceLength;
    const size_t expected = *destinationLength;
    *sourceLength = 0;
    *destinationLength = 0;
    const Byte* in = static_cast<const Byte*>(source);
    if (available < kLzmaPropertiesSize)
    {
        ZeroFrom(destination, 0, expected);
        return false;
    }
    // Properties byte: (pb * 5 + lp) * 9 + lc.
    unsigned properties = in[0];
    unsigned lc = properties % 9;
    unsigned lp = (properties / 9) % 5;
    if (properties >= 9 * 5 * 5 || lc + lp > kMaxLzmaLiteralBits)
    {
        ZeroFrom(destination, 0, expected);
        return false;
    }

    LabelledAllocator allocator(m_Label);
    SizeT produced = expected;
    SizeT consumed = available - kLzmaPropertiesSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes result = LzmaDecode(static_cast<Byte*>(destination), &produced, in + kLzmaPropertiesSize, &consumed, in,
                             kLzmaPropertiesSize, LZMA_FINISH_END, &status, &allocator);
    // The whole expected size must come out, and the stream must end there (with or without its end
    // marker); a stream that would go on past the expected size is as wrong as one that stops short.
    bool ok = result == SZ_OK && produced == expected &&
              (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK);
    size_t done = produced <= expected ? produced : expected;
    if (!ok)
        ZeroFrom(destination, done, expected);
    *sourceLength = kLzmaPropertiesSize + consumed;
    *destinationLength = done;
    return ok;
}
