#pragma once
// The handler of the machine's own files (POSIX). It claims every path no other handler claims. Paths
// are absolute when they begin with "/"; "~" at the start is the home folder and other relative paths
// are joined to the current directory (unchanged while it is empty).
#include <string_view>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
  public:
    LocalFileSystemHandler();
    ~LocalFileSystemHandler() override = default;

    bool Open(FileRecord& file, FilePermission permission, uint32_t flags) override;
    bool Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(FileRecord& file, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileRecord& file, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileRecord& file) override;
    bool Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(const FileRecord& file) override;
    bool Lock(FileRecord& file, FileLockMode mode) override;

    bool SetLength(const FileRecord& file, uint64_t length) override;
    uint64_t Size(const FileRecord& file) override;
    bool HandlesPath(const char* path) override { return true; }
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return path[0] == '/'; }
    void Detach(FileRecord& file) override;
    const char* GetName() const override { return "LocalFileSystem"; }
    bool IsDirectory(const FileRecord& file) override;
    bool CreateDirectory(const FileRecord& file) override;
    bool Delete(const FileRecord& file, bool recursive) override;
    bool Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags) override;
    bool Exists(const FileRecord& file) override;
    bool CreateAsFile(const FileRecord& file) override;
    // Local files carry no flags: nothing changes and the answer is true.
    bool SetFlags(const FileRecord& file, uint32_t mask, uint32_t values) override;
    bool IsInUse(const FileRecord& file) override;

    // Guarded by the file system's lock.
    void SetCurrentDirectory(std::string_view path) { m_CurrentDirectory.assign(path); }
    const core::string& GetCurrentDirectory() const { return m_CurrentDirectory; }
    // The path of the running program, taken at construction.
    const core::string& GetApplicationPath() const { return m_ApplicationPath; }
    void SetApplicationPath(std::string_view path) { m_ApplicationPath.assign(path); }

  private:
    core::string m_CurrentDirectory;
    core::string m_ApplicationPath;
};
