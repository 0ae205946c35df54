// Fuzz entry point of unpacking an archive in memory into a folder: any bytes, with a password. Nothing
// may be written outside the folder, which is emptied after every input.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "Managed/Game/Tools/ZipArchiveHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path root =
        fs::temp_directory_path() / ("velmo-unzip-fuzz-" + std::to_string(::getpid()));
    const fs::path inside = root / "out";
    fs::remove_all(root);
    fs::create_directories(root);
    VelmoGame::ZipArchiveHelpers::UnzipStream(data, size, inside.string(), "fuzz");
    for (const fs::directory_entry& item : fs::directory_iterator(root))
        if (item.path() != inside)
            std::abort();
    fs::remove_all(root);
    return 0;
}
