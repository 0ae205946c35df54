#include "Runtime/Utilities/FileUtilities.h"
#include <cstdint>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"

namespace
{
// A record of the absolute form of the path; its handler answers the question.
template <class Question> auto AskAbsolute(std::string_view path, Question question)
{
    FileRecord file(GetAbsolutePath(path));
    FileSystemHandler* handler = file.GetOwner();
    return question(handler, file);
}
} // namespace

core::string GetAbsolutePath(std::string_view path)
{
    return GetFileSystem().ToAbsolute(path);
}

bool IsAbsolutePath(std::string_view path)
{
    return GetFileSystem().IsAbsolute(path);
}

bool IsDirectoryCreated(std::string_view path)
{
    return AskAbsolute(path, [](FileSystemHandler* h, FileRecord& f) { return h != nullptr && h->IsDirectory(f); });
}

bool IsFileCreated(std::string_view path)
{
    return AskAbsolute(path, [](FileSystemHandler* h, FileRecord& f) {
        return h != nullptr && h->Exists(f) && !h->IsDirectory(f);
    });
}

bool IsFileOrDirectoryCreated(std::string_view path)
{
    return !path.empty() &&
           AskAbsolute(path, [](FileSystemHandler* h, FileRecord& f) { return h != nullptr && h->Exists(f); });
}

bool CreateDirectory(std::string_view path)
{
    core::string absolute = GetAbsolutePath(path);
    FileRecord file(absolute);
    FileSystemHandler* handler = file.GetOwner();
    if (handler != nullptr && handler->Exists(file))
        return handler->IsDirectory(file);
    if (handler != nullptr && handler->CreateDirectory(file))
        return true;
    core::string error = handler != nullptr ? handler->GetLastErrorText() : core::string();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", absolute.c_str(), error.c_str(),
                 GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(std::string_view path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (IsDirectoryCreated(path))
        return true;
    core::string parent = DeleteLastPathNameComponent(path);
    if (IsDirectoryCreated(parent))
        return !IsFileCreated(path) && CreateDirectory(path);
    if (parent.empty())
        return CreateDirectory(path); // a relative path whose current directory does not exist
    return CreateDirectoryRecursive(parent) && CreateDirectoryRecursive(path);
}

bool CreateDirectoryIfMissing(std::string_view path, bool recursive)
{
    if (IsFileOrDirectoryCreated(path))
        return IsDirectoryCreated(path);
    if (recursive)
        return CreateDirectoryRecursive(path);
    return AskAbsolute(path,
                       [](FileSystemHandler* h, FileRecord& f) { return h != nullptr && h->CreateDirectory(f); });
}

bool CreateFileIfMissing(std::string_view path)
{
    return AskAbsolute(path, [](FileSystemHandler* h, FileRecord& f) {
        if (h == nullptr)
            return false;
        if (h->Exists(f))
            return !h->IsDirectory(f);
        return h->CreateAsFile(f);
    });
}

bool DeleteFileOrDirectory(std::string_view path)
{
    return AskAbsolute(path, [](FileSystemHandler* h, FileRecord& f) { return h != nullptr && h->Delete(f, true); });
}

bool DeleteIfExists(std::string_view path, bool recursive)
{
    return AskAbsolute(path, [recursive](FileSystemHandler* h, FileRecord& f) {
        return h != nullptr && h->Exists(f) && h->Delete(f, recursive);
    });
}

uint64_t GetFileLength(std::string_view path)
{
    return AskAbsolute(path, [](FileSystemHandler* h, FileRecord& f) { return h != nullptr ? h->Size(f) : 0; });
}

bool SetFileFlags(std::string_view path, uint32_t mask, uint32_t flags)
{
    return AskAbsolute(path, [mask, flags](FileSystemHandler* h, FileRecord& f) {
        return h != nullptr && h->SetFlags(f, mask, flags);
    });
}

bool IsFileOrDirectoryInUse(std::string_view path)
{
    FileRecord file(path);
    return file.GetOwner() != nullptr && file.GetOwner()->IsInUse(file);
}

bool GetFolderContents(std::string_view path, std::set<core::string>& contents, int mode, std::string_view base,
                       bool recursive)
{
    FileListing listing;
    AskAbsolute(path, [&](FileSystemHandler* h, FileRecord& f) {
        return h != nullptr && h->Enumerate(f, listing, recursive, kFileEnumerateAll);
    });
    core::string current = GetCurrentDirectory();
    for (const FileListingEntry& entry : listing)
    {
        if (mode == kFolderContentsStripCurrentDirectory)
            contents.insert(StripPathPrefix(entry.path, current, true));
        else if (mode == kFolderContentsStripBase)
            contents.insert(StripPathPrefix(entry.path, base, true));
        else
            contents.insert(entry.path);
    }
    return true;
}

bool ReadTextFile(core::string& text, std::string_view path)
{
    uint64_t size = GetFileLength(path);
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    if (size > SIZE_MAX / 2)
    {
        text = core::string(text.get_memory_label());
        return false;
    }
    text.resize_uninitialized(static_cast<size_t>(size));
    uint64_t read = size != 0 ? file.Read(text.data(), size) : 0;
    file.Close();
    if (read != size)
    {
        text = core::string(text.get_memory_label());
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* data, uint64_t size, std::string_view path)
{
    File file;
    if (!file.Open(path, kFileWrite))
        return false;
    bool written = file.Write(data, size);
    file.Close();
    return written;
}

bool ReadFromFile(std::string_view path, void* buffer, uint64_t position, uint64_t size)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    uint64_t read = file.Read(position, buffer, size);
    file.Close();
    return read == size;
}

core::string CreateTemporaryCacheFolder(std::string_view base, int attempts)
{
    for (int i = 0; i < attempts; ++i)
    {
        uint8_t bytes[kGUIDByteCount];
        GenerateGUIDBytes(bytes);
        core::string path(base);
        path += GUIDBytesToHexString(bytes);
        if (IsFileOrDirectoryCreated(path))
        {
            WarningString(FormatString("Temporary cache directory '%s' exists", path.c_str()).c_str());
            continue;
        }
        if (CreateDirectoryIfMissing(path))
            return path;
        WarningString(FormatString("Failed to create temporary cache directory '%s'", path.c_str()).c_str());
    }
    return core::string();
}

core::string GetCurrentDirectory()
{
    return GetFileSystem().GetCurrentDirectory();
}

void SetCurrentDirectory(std::string_view path)
{
    GetFileSystem().SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    GetFileSystem().SetCurrentDirectory(std::string_view());
}

core::string GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetFileSystem().GetLocalHandler().GetApplicationPath());
}
