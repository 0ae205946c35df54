#pragma once
// The file system handler of "archive:/" paths: every entry of a mounted archive is a read-only file
// at "archive:/<directory name>/<entry name>", and the mount point "archive:/<directory name>" is its
// directory. Mounting takes a reference on the storage reader, unmounting drops it; a file opened on an
// archive keeps its reader alive until it is closed, so an unmount never pulls bytes from under a read.
// Thread-safe: look-ups hold a reader-writer lock, reads go to the storage reader.
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ArchiveStorageReader;

class ArchiveFileSystem : public FileSystemHandler
{
  public:
    ArchiveFileSystem() = default;
    ~ArchiveFileSystem() override;

    // Serves the archive's entries under its mount point; false (logged) when another archive is
    // mounted there.
    bool Mount(ArchiveStorageReader& reader);
    // Stops serving the archive; files open on it stay readable until they are closed.
    void Unmount(ArchiveStorageReader& reader);
    bool IsMounted(const ArchiveStorageReader& reader);

    bool Open(FileRecord& file, FilePermission permission, uint32_t flags) override;
    bool Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Close(FileRecord& file) override;
    bool Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(const FileRecord& file) override;

    uint64_t Size(const FileRecord& file) override;
    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void Detach(FileRecord& file) override;
    const char* GetName() const override { return "ArchiveFileSystem"; }
    bool IsDirectory(const FileRecord& file) override;
    bool Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags) override;
    bool Exists(const FileRecord& file) override;

  private:
    struct OpenEntry;
    struct Location
    {
        ArchiveStorageReader* reader = nullptr; // null when no archive is mounted there
        int entry = -1;                         // -1 for the mount point itself
        bool root = false;                      // "archive:/" itself
    };

    // What the path names; the caller holds the lock.
    Location LocateLocked(std::string_view path) const;

    std::shared_mutex m_Lock;
    // Mounted readers by directory name.
    std::map<std::string, ArchiveStorageReader*, std::less<>> m_Mounted;
};

// The process-wide archive file system, made and mounted in the engine file system on first use.
ArchiveFileSystem& GetArchiveFileSystem();
