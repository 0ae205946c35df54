#pragma once
// Where the bytes of an archive come from: a window of a file read through the engine file system (the
// archive may start at a byte offset inside a larger file), or a copy of bytes in memory. Offsets are
// relative to the start of the archive. Reads may come from several threads at once.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

class ArchiveDataSource
{
  public:
    virtual ~ArchiveDataSource() = default;
    // Reads exactly size bytes at the offset; false when they are not all there.
    virtual bool Read(uint64_t offset, uint64_t size, void* buffer) = 0;
    // The bytes in place when the source holds them in memory, else null (then Read them).
    virtual const uint8_t* View(uint64_t offset, uint64_t size) { return nullptr; }
    // The bytes from the start of the archive to the end of the file.
    uint64_t Size() const { return m_Size; }
    // The path shown in messages, and where the archive starts in its file.
    const core::string& GetPath() const { return m_Path; }
    uint64_t GetBaseOffset() const { return m_Base; }

  protected:
    uint64_t m_Base = 0;
    uint64_t m_Size = 0;
    core::string m_Path;
};

// Reads through the file's handler rather than mapping the file: a mapped file that is truncated while
// mounted (a bundle downloaded again to the same path) would stop the process with SIGBUS, where a read
// only fails.
class ArchiveFileDataSource : public ArchiveDataSource
{
  public:
    ArchiveFileDataSource() = default;
    ~ArchiveFileDataSource() override;
    // Opens the file for reading; false when it cannot be opened or is shorter than the offset.
    bool Open(std::string_view path, uint64_t byteOffset);
    bool Read(uint64_t offset, uint64_t size, void* buffer) override;

  private:
    // Handlers need not support reads from several threads on one open file.
    std::mutex m_Lock;
    FileRecord m_Record;
    FileAccessor m_File;
};

class ArchiveMemoryDataSource : public ArchiveDataSource
{
  public:
    // Copies the bytes; the name stands for the archive in messages.
    ArchiveMemoryDataSource(const void* bytes, size_t size, std::string_view name);
    bool Read(uint64_t offset, uint64_t size, void* buffer) override;
    const uint8_t* View(uint64_t offset, uint64_t size) override;

  private:
    std::vector<uint8_t> m_Bytes;
};
