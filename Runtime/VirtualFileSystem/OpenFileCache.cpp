#include "Runtime/VirtualFileSystem/OpenFileCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

int OpenFileCache::Find(std::string_view path) const
{
    for (int i = 0; i < kMaxOpenFiles; ++i)
    {
        if (m_Entries[i].accessor != nullptr && m_Entries[i].path.view() == path)
            return i;
    }
    return -1;
}

int OpenFileCache::GetOpenCount() const
{
    int count = 0;
    for (const Entry& entry : m_Entries)
        count += entry.accessor != nullptr ? 1 : 0;
    return count;
}

void OpenFileCache::CloseEntry(Entry& entry)
{
    VELMO_DELETE(entry.accessor, kMemFile);
    VELMO_DELETE(entry.record, kMemFile);
    entry.accessor = nullptr;
    entry.record = nullptr;
    entry.path.clear_dealloc();
}

FileAccessor* OpenFileCache::Get(std::string_view path)
{
    int found = Find(path);
    if (found < 0)
    {
        FileRecord* record = VELMO_NEW(FileRecord, kMemFile)(path);
        FileAccessor* accessor = VELMO_NEW(FileAccessor, kMemFile)();
        if (!accessor->Open(*record, kFileRead))
        {
            VELMO_DELETE(accessor, kMemFile);
            VELMO_DELETE(record, kMemFile);
            return nullptr;
        }
        // A free entry, else the least recently used one, which is closed.
        found = 0;
        for (int i = 0; i < kMaxOpenFiles; ++i)
        {
            if (m_Entries[i].accessor == nullptr)
            {
                found = i;
                break;
            }
            if (m_Entries[i].lastUse < m_Entries[found].lastUse)
                found = i;
        }
        Entry& entry = m_Entries[found];
        if (entry.accessor != nullptr)
            CloseEntry(entry);
        entry.path.assign(path);
        entry.record = record;
        entry.accessor = accessor;
    }
    m_Entries[found].lastUse = ++m_UseCounter;
    return m_Entries[found].accessor;
}

bool OpenFileCache::Close(std::string_view path)
{
    int found = Find(path);
    if (found < 0)
        return false;
    CloseEntry(m_Entries[found]);
    return true;
}

void OpenFileCache::CloseAll()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.accessor != nullptr)
            CloseEntry(entry);
    }
}
