#include "Runtime/Serialize/Cache/FileCacherRead.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, uint64_t blockSize, bool prefetch)
    : m_Label(label), m_BlockSize(blockSize), m_FileSize(GetFileLength(path)), m_Path(path), m_Prefetch(prefetch)
{
    for (BlockSlot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(label, blockSize != 0 ? blockSize : 1, 16));
        slot.block = -1;
        slot.locked = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    AsyncReadManager& reader = GetAsyncReadManager();
    for (int i = 0; i < kSlotCount; ++i)
        reader.WaitForRequest(m_Requests[i]);
    for (BlockSlot& slot : m_Slots)
        VELMO_FREE(m_Label, slot.buffer);
    reader.CloseCachedFile(m_Path);
}

bool FileCacherRead::LoadBlock(int32_t block, int slot, bool synchronous)
{
    uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    if (block < 0 || start >= m_FileSize)
        return false;
    AsyncReadRequest& request = m_Requests[slot];
    request.path = m_Path;
    request.buffer = m_Slots[slot].buffer;
    request.size = std::min(m_BlockSize, m_FileSize - start);
    request.offset = start;
    m_Slots[slot].block = block;
    if (!synchronous)
    {
        GetAsyncReadManager().Request(request);
        return true;
    }
    GetAsyncReadManager().ReadSynchronously(request);
    return request.GetStatus() == kAsyncReadComplete;
}

int FileCacherRead::FindOrLoadBlock(int32_t block)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Slots[i].block == block)
            return i;
    }
    int chosen = -1;
    for (int i = kSlotCount - 1; i >= 0 && chosen < 0; --i)
    {
        if (!IsQueued(i) && m_Slots[i].locked == 0)
            chosen = i;
    }
    for (int i = kSlotCount - 1; i >= 0 && chosen < 0; --i)
    {
        if (!IsQueued(i))
            chosen = i;
    }
    if (chosen < 0)
    {
        GetAsyncReadManager().WaitForRequest(m_Requests[0]);
        chosen = 0;
    }
    LoadBlock(block, chosen, true);
    return chosen;
}

bool FileCacherRead::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    if (block < 0 || static_cast<uint64_t>(block) * m_BlockSize >= m_FileSize)
    {
        // Nothing of the file lies in this block.
        begin = end = m_Slots[0].buffer;
        return true;
    }
    int slot = FindOrLoadBlock(block);
    AsyncReadRequest& request = m_Requests[slot];
    GetAsyncReadManager().WaitForRequest(request);
    BlockSlot& held = m_Slots[slot];
    held.locked = 1;
    begin = held.buffer;
    end = held.buffer + request.size;
    bool read = request.GetStatus() == kAsyncReadComplete;
    if (!read)
    {
        // Never hand out what the buffer held before; read the block again next time.
        std::memset(held.buffer, 0, request.size);
        held.block = -1;
    }
    if (m_Prefetch)
    {
        int other = 1 - slot;
        if (!IsQueued(other) && m_Slots[other].locked == 0 && m_Slots[other].block != block + 1)
            LoadBlock(block + 1, other, false);
    }
    return read;
}

void FileCacherRead::UnlockBlock(int32_t block)
{
    for (BlockSlot& slot : m_Slots)
    {
        if (slot.locked != 0 && (slot.block == block || slot.block == -1))
        {
            slot.locked = 0;
            return;
        }
    }
}

bool FileCacherRead::ReadDirect(void* destination, uint64_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        AssertString(kReadDirectPastEnd);
        if (size != 0)
            std::memset(destination, 0, size);
        return false;
    }
    AsyncReadRequest& request = m_Requests[kDirectRequest];
    request.path = m_Path;
    request.buffer = destination;
    request.size = size;
    request.offset = position;
    GetAsyncReadManager().ReadSynchronously(request);
    if (request.GetStatus() == kAsyncReadComplete)
        return true;
    if (size != 0)
        std::memset(destination, 0, size);
    return false;
}
