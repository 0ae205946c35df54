#include "Runtime/Graphics/Decoders/ASTCDecoder.h"
#include <astcenc.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Decode-only kit contexts, one pool per block footprint: a decode borrows a context and returns it, so
// threads never share one at the same time and the (costly) context set-up happens once per footprint and
// thread that ever decoded concurrently.
struct ContextPool
{
    int blockWidth;
    int blockHeight;
    std::vector<astcenc_context*> idle;
};

std::mutex gASTCMutex;
std::atomic<bool> gASTCReady{false};
std::vector<ContextPool>* gPools = nullptr;

astcenc_context* BorrowContext(int blockWidth, int blockHeight)
{
    {
        std::lock_guard<std::mutex> lock(gASTCMutex);
        for (ContextPool& pool : *gPools)
            if (pool.blockWidth == blockWidth && pool.blockHeight == blockHeight && !pool.idle.empty())
            {
                astcenc_context* context = pool.idle.back();
                pool.idle.pop_back();
                return context;
            }
    }
    astcenc_config config;
    if (astcenc_config_init(ASTCENC_PRF_LDR, blockWidth, blockHeight, 1, ASTCENC_PRE_FASTEST,
                            ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
        return nullptr;
    astcenc_context* context = nullptr;
    if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        return nullptr;
    return context;
}

void ReturnContext(astcenc_context* context, int blockWidth, int blockHeight)
{
    std::lock_guard<std::mutex> lock(gASTCMutex);
    for (ContextPool& pool : *gPools)
        if (pool.blockWidth == blockWidth && pool.blockHeight == blockHeight)
        {
            pool.idle.push_back(context);
            return;
        }
    gPools->push_back(ContextPool{blockWidth, blockHeight, {context}});
}
} // namespace

void EnsureASTCCodecReady()
{
    if (gASTCReady.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(gASTCMutex);
    if (gASTCReady.load(std::memory_order_relaxed))
        return;
    // Lives until the process ends, like the kit's own tables.
    gPools = new std::vector<ContextPool>();
    gASTCReady.store(true, std::memory_order_release);
}

void ReportASTCInternalError(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

bool DecompressASTCImage(const uint8_t* blocks, int width, int height, int destinationWidth,
                         int destinationHeight, uint8_t* destination, int blockWidth, int blockHeight)
{
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return true;
    EnsureASTCCodecReady();
    astcenc_context* context = BorrowContext(blockWidth, blockHeight);
    if (context == nullptr)
    {
        ErrorString(FormatString("ASTC block size %dx%d is not supported", blockWidth, blockHeight).c_str());
        return false;
    }
    const size_t blockCount =
        size_t((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
    // Decode straight into the destination when its rows are the image's rows.
    const bool direct = destinationWidth == width && destinationHeight >= height;
    uint8_t* pixels =
        direct ? destination : static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, size_t(width) * height * 4));
    void* slices[1] = {pixels};
    astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8,
                        slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const astcenc_error result =
        astcenc_decompress_image(context, blocks, blockCount * 16, &image, &swizzle, 0);
    astcenc_decompress_reset(context);
    ReturnContext(context, blockWidth, blockHeight);
    if (result == ASTCENC_SUCCESS && !direct)
    {
        const int rows = std::min(height, destinationHeight);
        const size_t rowBytes = size_t(std::min(width, destinationWidth)) * 4;
        for (int y = 0; y < rows; ++y)
            std::memcpy(destination + size_t(y) * destinationWidth * 4, pixels + size_t(y) * width * 4,
                        rowBytes);
    }
    if (!direct)
        VELMO_FREE(kMemTempAlloc, pixels);
    if (result != ASTCENC_SUCCESS)
    {
        ErrorString(FormatString("ASTC decoding failed: %s", astcenc_get_error_string(result)).c_str());
        return false;
    }
    return true;
}
