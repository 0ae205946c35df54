// Fuzz entry point of the five-field file list: the bytes as a compressed list and as plain text. Every
// entry read has fields without separators or line ends, and no name twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include "Managed/Game/Files/FileList.h"

namespace
{
void Check(const std::vector<VelmoGame::FileListEntry>& entries)
{
    std::unordered_set<std::string> names;
    for (const VelmoGame::FileListEntry& entry : entries)
    {
        for (const std::string* field : {&entry.name, &entry.relativePath, &entry.checksum})
            if (field->find_first_of("|\r\n") != std::string::npos)
                std::abort();
        if (!names.insert(entry.name).second)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const std::optional<std::vector<VelmoGame::FileListEntry>> entries =
            VelmoGame::FileList::ParseCompressed(data, size))
        Check(*entries);
    Check(VelmoGame::FileList::ParseText(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
