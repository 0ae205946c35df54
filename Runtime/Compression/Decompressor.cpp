#include "Runtime/Compression/Decompressor.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Compression/Lz4Decompressor.h"
#include "Runtime/Compression/LzmaDecompressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

IDecompressor* MakeDecompressor(int kind, MemLabelId label)
{
    switch (kind)
    {
        case kCompressionNone: return nullptr;
        case kCompressionLzma: return VELMO_NEW(LzmaDecompressor, label)(label);
        case kCompressionLz4:
        case kCompressionLz4HC: return VELMO_NEW(Lz4Decompressor, label)();
        default:
            ErrorString(FormatString(kDecompressFormatNotSupported, kind).c_str());
            return nullptr;
    }
}
