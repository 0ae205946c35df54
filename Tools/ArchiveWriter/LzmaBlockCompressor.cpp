#include <cstdlib>
#include <lzma/LzmaEnc.h>
#include "Runtime/Compression/LzmaDecompressor.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
void* Allocate(void*, size_t size)
{
    return std::malloc(size);
}

void Free(void*, void* address)
{
    std::free(address);
}
} // namespace

bool CompressLzmaBlock(const void* bytes, size_t size, int level, std::vector<uint8_t>& out)
{
    static_assert(LZMA_PROPS_SIZE == kLzmaPropertiesSize, "the block layout keeps the SDK's property size");
    ISzAlloc allocator = {&Allocate, &Free};
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = level;
    properties.lc = 3;
    properties.lp = 0;
    properties.pb = 2;
    properties.numThreads = 1;
    properties.writeEndMark = 0;
    // The dictionary need not be larger than the block.
    properties.reduceSize = static_cast<UInt32>(size);
    // Incompressible input grows by a little more than 1/256; room for that and the coder's tail.
    out.resize(kLzmaPropertiesSize + size + size / 128 + 1024);
    SizeT written = out.size() - kLzmaPropertiesSize;
    SizeT propertiesSize = kLzmaPropertiesSize;
    SRes result = LzmaEncode(out.data() + kLzmaPropertiesSize, &written, static_cast<const Byte*>(bytes), size,
                             &properties, out.data(), &propertiesSize, 0, nullptr, &allocator, &allocator);
    if (result != SZ_OK || propertiesSize != kLzmaPropertiesSize)
    {
        out.clear();
        return false;
    }
    out.resize(kLzmaPropertiesSize + written);
    return true;
}
