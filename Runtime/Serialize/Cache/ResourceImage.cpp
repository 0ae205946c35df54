#include "Runtime/Serialize/Cache/ResourceImage.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

ResourceImage::ResourceImage(std::string_view path) : m_Data(nullptr), m_Size(0)
{
    uint64_t size = GetFileLength(path);
    if (size > UINT32_MAX)
    {
        core::string shown(path);
        ErrorString(FormatString(kFileTooLarge, shown.c_str()).c_str());
        ErrorString("Resource image couldn't be loaded completely");
        return;
    }
    m_Data = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(kMemResource, size != 0 ? size : 1, 16));
    m_Size = static_cast<uint32_t>(size);
    File file;
    bool read = file.Open(path, kFileRead) && file.Read(0, m_Data, size) == size;
    file.Close();
    if (!read)
    {
        // Never keep a buffer whose bytes were not all read.
        ErrorString("Resource image couldn't be loaded completely");
        VELMO_FREE(kMemResource, m_Data);
        m_Data = nullptr;
        m_Size = 0;
    }
}

ResourceImage::~ResourceImage()
{
    VELMO_FREE(kMemResource, m_Data);
}
