#pragma once
// File utilities that ask the engine file system about a path. Each makes the path absolute through
// the file system first (IsFileOrDirectoryInUse and ReadFromFile take it unchanged) and works on a
// file record of it. They answer false, 0 or the empty string on failure; only CreateDirectory and
// CreateTemporaryCacheFolder report, with their own texts.
#include <cstdint>
#include <set>
#include <string_view>
#include "Runtime/Containers/CoreString.h"

core::string GetAbsolutePath(std::string_view path);
// True when a mounted handler or the local one takes the path as absolute (local: it begins with "/").
bool IsAbsolutePath(std::string_view path);

bool IsDirectoryCreated(std::string_view path);
bool IsFileCreated(std::string_view path);
// False for an empty path; else whether something exists there.
bool IsFileOrDirectoryCreated(std::string_view path);

// True when the path is (now) a directory. A failed creation prints
// "CreateDirectory '%s' failed: %s (current dir: %s)\n" to the console.
bool CreateDirectory(std::string_view path);
// True when the path and all its parents are directories; refuses when a plain file stands where a
// directory is wanted.
bool CreateDirectoryRecursive(std::string_view path);
// Something already there: whether it is a directory; otherwise created (recursively when asked,
// else with one creation and no message).
bool CreateDirectoryIfMissing(std::string_view path, bool recursive = false);
// True when a file (not a directory) is there afterwards.
bool CreateFileIfMissing(std::string_view path);
// Deletes recursively.
bool DeleteFileOrDirectory(std::string_view path);
// False when nothing is there; else the delete's result.
bool DeleteIfExists(std::string_view path, bool recursive);

// The size in bytes of the file at the path; 0 when there is none.
uint64_t GetFileLength(std::string_view path);
// The file system's result (local files carry no flags and report success).
bool SetFileFlags(std::string_view path, uint32_t mask, uint32_t flags);
// Whether a lock on the file (or any file below the directory) cannot be taken.
bool IsFileOrDirectoryInUse(std::string_view path);

enum FolderContentsMode : int
{
    kFolderContentsStripCurrentDirectory = 0,
    kFolderContentsStripBase = 1,
    kFolderContentsAsListed = 2,
};
// Inserts the path of every entry of the directory into the set (the current directory or the base
// stripped, by mode). Always true.
bool GetFolderContents(std::string_view path, std::set<core::string>& contents, int mode,
                       std::string_view base = std::string_view(), bool recursive = false);

// True when the whole file was read into the text (an empty file gives an empty text); on failure
// the text is untouched when the file could not be opened, else emptied.
bool ReadTextFile(core::string& text, std::string_view path);
bool WriteBytesToFile(const void* data, uint64_t size, std::string_view path);
// Reads size bytes at the position; true when every byte was read.
bool ReadFromFile(std::string_view path, void* buffer, uint64_t position, uint64_t size);

// base followed directly by 32 hex digits of a new random UUID, created as a directory; up to
// attempts tries, empty when all fail.
core::string CreateTemporaryCacheFolder(std::string_view base, int attempts);

core::string GetCurrentDirectory();
void SetCurrentDirectory(std::string_view path);
void ResetCurrentDirectory();
// The application path of the local file system without its last component.
core::string GetApplicationFolder();

// Seconds since 1970-01-01 as the 64-bit tick count of the managed runtime.
constexpr int64_t UnixTimeToTicks(int64_t seconds)
{
    return seconds * 10000000 + 621355968000000000;
}
