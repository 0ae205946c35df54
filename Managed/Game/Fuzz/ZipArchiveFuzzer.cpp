// Fuzz entry point of the archive reader over memory: any bytes are opened as an archive and every entry
// is read with a small size limit and a password. A read gives the declared bytes or an error text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "Managed/Game/Tools/ZipArchiveHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using VelmoGame::ZipArchiveHelpers;
    std::string error;
    std::unique_ptr<VelmoGame::ZipArchive> archive =
        ZipArchiveHelpers::OpenArchive(std::vector<uint8_t>(data, data + size), &error);
    if (archive == nullptr)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::vector<std::string> names = archive->EntryNames();
    for (const std::string& name : names)
    {
        error.clear();
        const std::optional<std::vector<uint8_t>> bytes =
            ZipArchiveHelpers::ReadZipEntry(*archive, name, "fuzz", &error, 1u << 20);
        if (!bytes && error.empty())
            std::abort();
        if (bytes && bytes->size() > (1u << 20))
            std::abort();
    }
    return 0;
}
