#pragma once
// A small cache of files open for reading through the engine file system, by path. When it is full,
// opening another file closes the least recently used one. Not thread-safe: the owner locks.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "Runtime/Containers/CoreString.h"

class FileAccessor;
class FileRecord;

class OpenFileCache
{
  public:
    static constexpr int kMaxOpenFiles = 10;

    OpenFileCache() = default;
    ~OpenFileCache() { CloseAll(); }
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file of the path, opening it (and closing the least recently used file when the cache
    // is full) when needed; null when it cannot be opened.
    FileAccessor* Get(std::string_view path);
    // Closes and forgets the path's file; false when it was not open.
    bool Close(std::string_view path);
    void CloseAll();

    bool IsOpen(std::string_view path) const { return Find(path) >= 0; }
    int GetOpenCount() const;

  private:
    struct Entry
    {
        core::string path;
        FileRecord* record = nullptr;
        FileAccessor* accessor = nullptr;
        uint64_t lastUse = 0;
    };

    int Find(std::string_view path) const;
    void CloseEntry(Entry& entry);

    Entry m_Entries[kMaxOpenFiles];
    uint64_t m_UseCounter = 0;
};
