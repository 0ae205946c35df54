#include "Runtime/Utilities/File.h"
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

namespace
{
std::atomic<File::SleepFunction> gRetrySleep{&Thread::Sleep};
} // namespace

File::SleepFunction File::SetRetrySleepFunction(SleepFunction sleep)
{
    return gRetrySleep.exchange(sleep != nullptr ? sleep : &Thread::Sleep);
}

File::File() : m_Record(nullptr), m_Accessor(nullptr), m_Position(0), m_Path(kMemString), m_Flag(false) {}

bool File::Open(std::string_view path, FilePermission permission, uint32_t behaviourFlags)
{
    Close();
    m_Position = 0;
    m_Path = GetAbsolutePath(path);
    m_Record = VELMO_NEW_ALIGNED(FileRecord, kMemResource, 16)(m_Path.view());
    m_Accessor = VELMO_NEW(FileAccessor, kMemResource)();
    int attempts = (behaviourFlags & kRetryOpen) != 0 ? 1 + kOpenRetries : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt != 0)
            gRetrySleep.load()(kOpenRetryDelay);
        if (m_Accessor->Open(*m_Record, permission))
        {
            m_Flag = true;
            return true;
        }
    }
    Close();
    return false;
}

bool File::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr && m_Accessor->IsOpen() && !m_Accessor->Close())
    {
        core::string message("Closing file ");
        message += m_Path;
        ErrorString(message.c_str());
        closed = false;
    }
    VELMO_DELETE(m_Accessor, kMemResource);
    VELMO_DELETE(m_Record, kMemResource);
    m_Accessor = nullptr;
    m_Record = nullptr;
    m_Flag = false;
    return closed;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    uint64_t read = 0;
    if (m_Accessor == nullptr)
        return 0;
    m_Accessor->Read(position, size, buffer, &read);
    m_Position = position + read;
    return read;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    return Read(m_Position, buffer, size);
}

bool File::Write(const void* buffer, uint64_t size)
{
    uint64_t written = 0;
    if (m_Accessor == nullptr)
        return false;
    bool ok = m_Accessor->Write(m_Position, size, buffer, &written);
    m_Position += written;
    return ok && written == size;
}

bool File::Lock(FileLockMode mode)
{
    return m_Accessor != nullptr && m_Accessor->Lock(mode);
}

uint64_t File::GetFileLength() const
{
    return m_Accessor != nullptr ? m_Accessor->Size() : 0;
}
