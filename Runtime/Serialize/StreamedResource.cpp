#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

bool ReadStreamedBytes(const core::string& path, uint64_t offset, uint64_t size, void* buffer)
{
    File file;
    const core::string absolute = GetFileSystem().ToAbsolute(path.c_str());
    if (!file.Open(absolute.c_str(), kFileRead))
    {
        ErrorString(FormatString("The streamed data file '%s' could not be opened.", path.c_str()).c_str());
        return false;
    }
    const uint64_t read = file.Read(offset, buffer, size);
    file.Close();
    if (read != size)
    {
        ErrorString(FormatString("The streamed data file '%s' holds %llu of the %llu bytes at offset %llu.", path.c_str(),
                                 static_cast<unsigned long long>(read), static_cast<unsigned long long>(size),
                                 static_cast<unsigned long long>(offset))
                        .c_str());
        return false;
    }
    return true;
}
