#include "Runtime/Utilities/FileUtilities.h"
#include <string>
#include <sys/stat.h>

uint64_t GetFileLength(std::string_view path)
{
    std::string text(path);
    struct stat info;
    if (stat(text.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}
