#include "Runtime/Utilities/HandleAllocator.h"
#include "Runtime/Logging/LogAssert.h"

HandleAllocator::HandleAllocator(MemLabelId label) : m_Entries(label), m_FreeHead(1)
{
    m_Entries.push_back(kIndexMask); // entry 0: reserved
}

uint32_t HandleAllocator::Allocate()
{
    const uint32_t index = m_FreeHead;
    if (index >= kIndexMask)
    {
        // Every 24-bit index is taken (or the table was destroyed).
        ErrorString("HandleAllocator: no free handle left");
        return 0;
    }
    if (index == m_Entries.size())
        m_Entries.push_back((index + 1) & kIndexMask);
    const uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    const uint32_t generation = ((entry >> kGenerationShift) + 1) & 0xFF;
    const uint32_t handle = index | generation << kGenerationShift;
    m_Entries[index] = handle;
    return handle;
}

void HandleAllocator::FreeIndex(uint32_t index)
{
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

void HandleAllocator::Release(uint32_t handle)
{
    if (!IsValid(handle))
    {
        ErrorString("HandleAllocator: releasing a handle that is not in use");
        return;
    }
    FreeIndex(GetIndex(handle));
}

void HandleAllocator::ReleaseIndex(uint32_t index)
{
    if (index == 0 || index >= m_Entries.size() || !IsInUse(index))
    {
        ErrorString("HandleAllocator: releasing an index that is not in use");
        return;
    }
    FreeIndex(index);
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = GetIndex(handle);
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void HandleAllocator::ReleaseAll()
{
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
    {
        if (IsInUse(index))
            FreeIndex(index);
    }
}

void HandleAllocator::Destroy()
{
    m_Entries.clear_dealloc();
    m_FreeHead = 0xFFFFFFFF;
}
