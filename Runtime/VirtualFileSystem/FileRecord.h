#pragma once
// A file entry: a path (backslashes turned into "/") and the handler it belongs to. Made from a path,
// it asks the engine file system which handler owns the path and attaches to it; destroying or
// re-pointing it detaches. The handler keeps the state of an open file in the record's handler data.
//
// The path buffer holds kMaxPathLength bytes with the terminator. A longer path is refused: the
// record gets no handler and the error kFileErrorPathTooLong, so every operation on it fails, rather
// than naming whatever file the cut path would name.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileRecord
{
  public:
    static constexpr size_t kPathBufferSize = 1040;
    static constexpr size_t kMaxPathLength = kPathBufferSize - 1;

    FileRecord();
    explicit FileRecord(std::string_view path);
    ~FileRecord();
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;

    // Points the record at another path and its handler; false when the path does not fit.
    bool SetPath(std::string_view path);
    // Points the record at a handler of the caller's choosing (both owner and input/output).
    void SetHandler(FileSystemHandler* handler);

    const char* GetPath() const { return m_Path; }
    size_t GetPathLength() const { return m_PathLength; }
    // The handler that owns the path, and the one that does its input and output; null for a path
    // that was refused.
    FileSystemHandler* GetOwner() const { return m_Owner; }
    FileSystemHandler* GetIOHandler() const { return m_IOHandler; }
    void SetIOHandler(FileSystemHandler* handler) { m_IOHandler = handler; }
    bool IsValid() const { return m_Owner != nullptr; }

    void* GetHandlerData() const { return m_HandlerData; }
    void SetHandlerData(void* data) { m_HandlerData = data; }
    uint8_t GetError() const { return m_Error; }
    void SetError(uint8_t error) { m_Error = error; }
    // Records the error and answers false, for handlers' failure returns.
    bool Fail(uint8_t error = kFileErrorFailed)
    {
        m_Error = error;
        return false;
    }

  private:
    void Release();

    char m_Path[kPathBufferSize];
    size_t m_PathLength;
    FileSystemHandler* m_Owner;
    FileSystemHandler* m_IOHandler;
    void* m_HandlerData;
    uint8_t m_Error;
};
