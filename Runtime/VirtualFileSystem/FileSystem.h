#pragma once
// The engine file system: every engine path goes through it. Handlers are mounted in a list; the
// handler of a path is the most recently mounted one that claims it, else the local file handler,
// which is always there. A reader-writer lock guards the list and the current directory.
#include <shared_mutex>
#include <string_view>
#include <vector>
#include "Runtime/Containers/CoreString.h"

class FileSystemHandler;
class LocalFileSystemHandler;

class FileSystem
{
  public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Adds the handler (the caller keeps it alive until it is unmounted); false when null or already
    // mounted.
    bool MountHandler(FileSystemHandler* handler);
    void UnmountHandler(FileSystemHandler* handler);
    FileSystemHandler* GetHandlerForPath(const char* path);
    LocalFileSystemHandler& GetLocalHandler() { return *m_Local; }

    // The handlers are asked from the last mounted to the first, then the local one: a handler that
    // finds the path absolute gives it back unchanged; else the first that claims the path converts it;
    // else the local handler does ("~" at the start becomes the home folder, other relative paths are
    // joined to the current directory).
    core::string ToAbsolute(std::string_view path);
    bool IsAbsolute(std::string_view path);

    // Returns the previous current directory. A path longer than a file entry can hold is refused
    // (the current directory stays).
    core::string SetCurrentDirectory(std::string_view path);
    core::string GetCurrentDirectory();

  private:
    std::shared_mutex m_Lock;
    std::vector<FileSystemHandler*> m_Handlers;
    LocalFileSystemHandler* m_Local;
};

// Creates the process-wide file system (label File) when it does not exist yet.
void CreateEngineFileSystem();
// The process-wide file system, created on first use and never destroyed.
FileSystem& GetFileSystem();
