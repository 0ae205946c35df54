// Fuzz entry point of the bzip2 reader: any bytes, an output limit of 1 MB that is never exceeded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Managed/Game/Tools/ZipArchiveHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<std::vector<uint8_t>> out =
        VelmoGame::ZipArchiveHelpers::DecompressBzip2(data, size, 1u << 20);
    if (out && out->size() > (1u << 20))
        std::abort();
    return 0;
}
