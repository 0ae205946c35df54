#pragma once
// One file kept open for positioned reads and writes, through a file record and accessor of the engine
// file system. Used by one thread at a time.
#include <cstdint>
#include <string_view>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileAccessor;
class FileRecord;

class File
{
  public:
    enum BehaviourFlags : uint32_t
    {
        // A failed open is tried 4 more times, 0.2 seconds apart.
        kRetryOpen = 2,
    };
    static constexpr int kOpenRetries = 4;
    static constexpr double kOpenRetryDelay = 0.2;

    File();
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what is open, then opens the absolute form of the path.
    bool Open(std::string_view path, FilePermission permission, uint32_t behaviourFlags = 0);
    // False only when closing the open file failed (logged as "Closing file " and the path).
    bool Close();
    bool IsOpen() const { return m_Accessor != nullptr; }

    // Reads at the position; the position becomes position + bytes read. Returns the bytes read.
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    // Reads at the current position and advances it.
    uint64_t Read(void* buffer, uint64_t size);
    // Writes at the current position and advances it; true when every byte was written.
    bool Write(const void* buffer, uint64_t size);
    bool Lock(FileLockMode mode);
    uint64_t GetFileLength() const;
    uint64_t GetPosition() const { return m_Position; }
    const core::string& GetPath() const { return m_Path; }

    // The wait between open attempts (Thread::Sleep unless a test replaces it); returns the previous.
    typedef void (*SleepFunction)(double seconds);
    static SleepFunction SetRetrySleepFunction(SleepFunction sleep);

  private:
    FileRecord* m_Record;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    core::string m_Path;
    bool m_Flag;
};
