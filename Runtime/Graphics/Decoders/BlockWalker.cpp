#include "Runtime/Graphics/Decoders/BlockWalker.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

void WalkBlocks(BlockFetch firstFetch, BlockDecoder firstDecoder, BlockFetch secondFetch,
                BlockDecoder secondDecoder, uint8_t* dst, const uint8_t* blocks, int width, int height,
                int destinationWidth, int destinationHeight, int bytesPerPixel)
{
    // Pixels outside the destination are never written, whatever the source size says.
    const int writeWidth = std::min(width, destinationWidth),
              writeHeight = std::min(height, destinationHeight);
    if (width <= 0 || height <= 0)
        return;
    uint8_t* scratch = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(kMemTempAlloc, 64, 16));
    const int pitch = destinationWidth * bytesPerPixel;
    const int blockRows = (height + 3) / 4, blocksPerRow = (width + 3) / 4;
    uint64_t index = 0;
    for (int by = 0; by < blockRows; ++by)
    {
        const int rows = std::min(4, writeHeight - by * 4);
        uint8_t* rowStart = dst + static_cast<int64_t>(by) * 4 * pitch;
        for (int bx = 0; bx < blocksPerRow; ++bx, ++index)
        {
            const int columns = std::min(4, writeWidth - bx * 4);
            if (columns <= 0 || rows <= 0)
                continue;
            uint8_t* at = rowStart + static_cast<int64_t>(bx) * 4 * bytesPerPixel;
            const uint64_t first = firstFetch(blocks, index), second = secondFetch(blocks, index);
            firstDecoder(first, at, pitch, 4, 4, columns, rows, bytesPerPixel, scratch);
            secondDecoder(second, at, pitch, 4, 4, columns, rows, bytesPerPixel, scratch);
        }
    }
    VELMO_FREE(kMemTempAlloc, scratch);
}
} // namespace

uint64_t FetchBlock8(const uint8_t* blocks, uint64_t index)
{
    return LoadBigEndian64(blocks + index * 8);
}

uint64_t FetchBlock16Low(const uint8_t* blocks, uint64_t index)
{
    return LoadBigEndian64(blocks + index * 16);
}

uint64_t FetchBlock16High(const uint8_t* blocks, uint64_t index)
{
    return LoadBigEndian64(blocks + index * 16 + 8);
}

uint64_t FetchNoBlock(const uint8_t*, uint64_t)
{
    return 0;
}

void SkipBlock(uint64_t, uint8_t*, int, int, int, int, int, int, uint8_t*)
{
}

void BlockWalker32(BlockFetch firstFetch, BlockDecoder firstDecoder, BlockFetch secondFetch,
                   BlockDecoder secondDecoder, uint8_t* dst, const uint8_t* blocks, int width, int height,
                   int destinationWidth, int destinationHeight)
{
    WalkBlocks(firstFetch, firstDecoder, secondFetch, secondDecoder, dst, blocks, width, height,
               destinationWidth, destinationHeight, 4);
}

void BlockWalker16(BlockFetch firstFetch, BlockDecoder firstDecoder, BlockFetch secondFetch,
                   BlockDecoder secondDecoder, uint8_t* dst, const uint8_t* blocks, int width, int height,
                   int destinationWidth, int destinationHeight)
{
    WalkBlocks(firstFetch, firstDecoder, secondFetch, secondDecoder, dst, blocks, width, height,
               destinationWidth, destinationHeight, 2);
}
