#pragma once
// The open file of a handler, over a FileRecord that the caller keeps alive while the accessor is
// open. Constructed closed; the destructor closes it.
#include <cstdint>
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileRecord;

class FileAccessor
{
  public:
    FileAccessor() = default;
    ~FileAccessor() { Close(); }
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Closes what is open, then opens the record through its input/output handler.
    bool Open(FileRecord& file, FilePermission permission, uint32_t flags = 0);
    // True when nothing is open; otherwise the handler's result (the accessor is closed either way).
    bool Close();
    bool IsOpen() const { return m_File != nullptr; }

    // At the current position, which moves.
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    // At the position (the current position does not move). Fewer bytes at the end of the file is a
    // success with the smaller count.
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    // To the position from the start.
    bool Seek(uint64_t position);
    bool Seek(int64_t offset, FileSeekOrigin origin);
    uint64_t Position() const;
    uint64_t Size() const;
    bool Lock(FileLockMode mode);
    // Whether another open file holds a lock that stops an exclusive one being taken at once.
    bool IsLocked();

    FileRecord* GetRecord() const { return m_File; }

  private:
    FileSystemHandler* Handler() const;

    FileRecord* m_File = nullptr;
};
