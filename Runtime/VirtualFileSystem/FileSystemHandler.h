#pragma once
// One kind of storage behind the engine file system (local files, memory, archives). Path operations
// take a FileRecord of the path; entry operations work on a record that the handler has opened and
// keep their per-file state in the record's handler data.
//
// Defaults for what a handler does not override: path operations answer false, 0 or empty; entry
// operations set the record's error to kFileErrorNotSupported and answer false.
#include <cstdint>
#include <vector>
#include "Runtime/Containers/CoreString.h"

class FileRecord;

enum FilePermission : int
{
    kFileRead = 0,
    kFileWrite = 1,     // created when missing, truncated
    kFileReadWrite = 2, // created when missing
    kFileAppend = 3,    // created when missing; every write goes to the end
};

enum FileSeekOrigin : int
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    // The offset counts back from the end: position = length - offset.
    kFileSeekEnd = 3,
};

// The modes of flock: shared or exclusive (always taken without waiting), or unlock.
enum FileLockMode : int
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileUnlock = 8,
};

enum FileEnumerateFlags : uint32_t
{
    kFileEnumerateAll = 0,
    kFileEnumerateDirectoriesOnly = 1,
};

enum FileErrorCode : uint8_t
{
    kFileErrorNone = 0,
    kFileErrorFailed = 1,
    kFileErrorNotSupported = 15,
    // The path does not fit a record; it is refused rather than cut short.
    kFileErrorPathTooLong = 16,
};

// One item of a directory listing: its full path (the directory's path joined with its name).
struct FileListingEntry
{
    core::string path;
    bool isDirectory;
};
typedef std::vector<FileListingEntry> FileListing;

class FileSystemHandler
{
  public:
    FileSystemHandler() = default;
    virtual ~FileSystemHandler() = default;
    FileSystemHandler(const FileSystemHandler&) = delete;
    FileSystemHandler& operator=(const FileSystemHandler&) = delete;

    // Entry operations.
    virtual bool Open(FileRecord& file, FilePermission permission, uint32_t flags);
    // Reads at the offset (the entry's position does not move); fewer bytes at the end of the file is
    // a success with the smaller count.
    virtual bool Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    // Reads at the entry's position and moves it.
    virtual bool Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool Write(FileRecord& file, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten);
    virtual bool Write(FileRecord& file, uint64_t size, const void* data, uint64_t* bytesWritten);
    virtual bool Close(FileRecord& file);
    virtual bool Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin);
    virtual uint64_t Position(const FileRecord& file);
    virtual bool Lock(FileRecord& file, FileLockMode mode);

    // Path operations.
    virtual bool SetLength(const FileRecord& file, uint64_t length) { return false; }
    // The size in bytes (of the open file when the record is open); 0 when unknown.
    virtual uint64_t Size(const FileRecord& file) { return 0; }
    virtual bool HandlesPath(const char* path) { return false; }
    virtual core::string ToAbsolute(const char* path) { return core::string(); }
    virtual bool IsAbsolute(const char* path) { return false; }
    // Called when a record starts and stops belonging to the handler.
    virtual void Attach(FileRecord& file) {}
    virtual void Detach(FileRecord& file) {}
    virtual const char* GetName() const = 0;
    virtual bool IsDirectory(const FileRecord& file) { return false; }
    virtual bool CreateDirectory(const FileRecord& file) { return false; }
    virtual bool Delete(const FileRecord& file, bool recursive) { return false; }
    virtual bool Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags)
    {
        return false;
    }
    virtual bool Exists(const FileRecord& file) { return false; }
    // Fails when something exists at the path; else creates an empty file.
    virtual bool CreateAsFile(const FileRecord& file) { return false; }
    virtual bool SetFlags(const FileRecord& file, uint32_t mask, uint32_t values) { return false; }
    // A directory: any entry below it in use; a file: it cannot be opened, or an exclusive lock on it
    // cannot be taken at once.
    virtual bool IsInUse(const FileRecord& file) { return false; }
    virtual core::string GetLastErrorText() { return core::string(); }
};
