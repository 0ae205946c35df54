#pragma once
// The read-only file system of the application's named data blobs: every path that begins with the
// prefix ("res:") names one blob, read with the engine file system's usual open, read, seek and close.
// On Linux the blobs are the regular files below one directory; a blob's name is the path after the
// prefix with its leading slashes skipped ("res:ui/atlas.bytes" and "res:/ui/atlas.bytes" both name
// "ui/atlas.bytes").
//
// Names come from data and scripts, so none may leave the directory: a name with an empty, "." or ".."
// component is refused, and opening resolves every component beneath the directory, so a symbolic link
// that points outside it is refused too. An empty file counts as a blob without data: it does not
// exist for this handler.
#include <cstdint>
#include <string>
#include <string_view>
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
  public:
    // Serves the files below the directory under the prefix. A directory that cannot be opened leaves a
    // handler on which every blob is missing (logged).
    AssetCatalogFileSystemHandler(const char* prefix, std::string_view directory);
    ~AssetCatalogFileSystemHandler() override;

    bool Open(FileRecord& file, FilePermission permission, uint32_t flags) override;
    bool Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    // Nothing is ever written; no error code is set.
    bool Write(FileRecord& file, uint64_t offset, uint64_t size, const void* data,
               uint64_t* bytesWritten) override;
    bool Write(FileRecord& file, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileRecord& file) override;
    // A target beyond the end fails and keeps the position; an unknown origin rewinds to 0.
    bool Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(const FileRecord& file) override;
    bool Lock(FileRecord& file, FileLockMode mode) override { return true; }

    bool SetLength(const FileRecord& file, uint64_t length) override { return false; }
    uint64_t Size(const FileRecord& file) override;
    bool HandlesPath(const char* path) override;
    // The prefix and the path joined with one "/": the path is always taken as relative.
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void Attach(FileRecord& file) override;
    // A record that stops belonging to the handler while open is closed, so its descriptor is not lost.
    void Detach(FileRecord& file) override;
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(const FileRecord& file) override { return false; }
    bool CreateDirectory(const FileRecord& file) override { return false; }
    bool Delete(const FileRecord& file, bool recursive) override { return false; }
    bool Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags) override
    {
        return false;
    }
    bool Exists(const FileRecord& file) override;

    // The blob name of a path: the path after the characters it shares with the prefix, leading "/"
    // skipped.
    std::string_view ResolveName(const char* path) const;

  private:
    struct Blob;
    // Opens the named blob (a non-empty regular file beneath the directory); -1 when it is missing,
    // empty or its name is refused.
    int OpenBlob(std::string_view name, uint64_t* length) const;

    std::string m_Prefix;
    int m_Directory;
};
