#pragma once
// Files held in memory under a path prefix (for example "mem:/"): every path that starts with the
// prefix belongs to the handler and is absolute. Directories are made explicitly or exist because a
// file or directory lies below them; the prefix itself is the root. Files stay alive while a record
// has them open, even when deleted meanwhile. Thread-safe.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class MemoryFileSystemHandler : public FileSystemHandler
{
  public:
    explicit MemoryFileSystemHandler(std::string_view prefix);
    ~MemoryFileSystemHandler() override = default;

    bool Open(FileRecord& file, FilePermission permission, uint32_t flags) override;
    bool Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(FileRecord& file, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileRecord& file, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileRecord& file) override;
    bool Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(const FileRecord& file) override;
    // Memory files have no locks to take: the lock always succeeds.
    bool Lock(FileRecord& file, FileLockMode mode) override;

    bool SetLength(const FileRecord& file, uint64_t length) override;
    uint64_t Size(const FileRecord& file) override;
    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void Detach(FileRecord& file) override;
    const char* GetName() const override { return "MemoryFileSystem"; }
    bool IsDirectory(const FileRecord& file) override;
    bool CreateDirectory(const FileRecord& file) override;
    bool Delete(const FileRecord& file, bool recursive) override;
    bool Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags) override;
    bool Exists(const FileRecord& file) override;
    bool CreateAsFile(const FileRecord& file) override;
    bool SetFlags(const FileRecord& file, uint32_t mask, uint32_t values) override;

    // Sets a file's bytes, creating it (for tests and preloaded data).
    void SetFile(std::string_view path, std::string_view bytes);
    // Counts every Open call, successful or not.
    int GetOpenCount() const { return m_OpenCount; }

  private:
    typedef std::shared_ptr<std::vector<uint8_t>> Bytes;
    struct OpenFile;

    static std::string Key(const FileRecord& file);
    bool IsDirectoryLocked(const std::string& key) const;
    bool ExistsLocked(const std::string& key) const;
    bool ParentIsDirectoryLocked(const std::string& key) const;
    bool TransferAt(FileRecord& file, uint64_t offset, uint64_t size, void* read, const void* written,
                    uint64_t* count, bool movePosition);

    std::string m_Prefix;
    std::string m_Root;
    mutable std::mutex m_Mutex;
    std::map<std::string, Bytes> m_Files;
    std::set<std::string> m_Directories;
    int m_OpenCount = 0;
};
