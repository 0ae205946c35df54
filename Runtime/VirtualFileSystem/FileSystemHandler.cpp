#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"


bool FileSystemHandler::Open(FileRecord& file, FilePermission, uint32_t)
{
    return file.Fail(kFileErrorNotSupported);
}

bool FileSystemHandler::Read(FileRecord& file, uint64_t, uint64_t, void*, uint64_t*)
{
    return file.Fail(kFileErrorNotSupported);
}

bool FileSystemHandler::Read(FileRecord& file, uint64_t, void*, uint64_t*)
{
    return file.Fail(kFileErrorNotSupported);
}

bool FileSystemHandler::Write(FileRecord& file, uint64_t, uint64_t, const void*, uint64_t*)
{
    return file.Fail(kFileErrorNotSupported);
}

bool FileSystemHandler::Write(FileRecord& file, uint64_t, const void*, uint64_t*)
{
    return file.Fail(kFileErrorNotSupported);
}

bool FileSystemHandler::Close(FileRecord& file)
{
    return file.Fail(kFileErrorNotSupported);
}

bool FileSystemHandler::Seek(FileRecord& file, int64_t, FileSeekOrigin)
{
    return file.Fail(kFileErrorNotSupported);
}

uint64_t FileSystemHandler::Position(const FileRecord&)
{
    return 0;
}

bool FileSystemHandler::Lock(FileRecord& file, FileLockMode)
{
    return file.Fail(kFileErrorNotSupported);
}
