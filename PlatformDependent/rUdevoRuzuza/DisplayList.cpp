#include "PlatformDependent/rUdevoRuzuza/DisplayList.h"
#include <algorithm>

namespace
{
DisplayListHooks gDisplayHooks;
} // namespace

void SetDisplayListHooks(const DisplayListHooks& hooks)
{
    gDisplayHooks = hooks;
}

const DisplayListHooks& GetDisplayListHooks()
{
    return gDisplayHooks;
}

void DisplayList::Update(void* const* screens, int count)
{
    if (screens == nullptr || count < 0)
        count = 0;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (int i = 0; i < m_Count; ++i)
        {
            if (std::find(screens, screens + count, m_Records[i].screen) == screens + count)
                m_Records[i].screen = nullptr;
        }
        for (int s = 0; s < count; ++s)
        {
            void* screen = screens[s];
            if (screen == nullptr)
                continue;
            DisplayRecord* begin = m_Records;
            DisplayRecord* end = m_Records + m_Count;
            if (std::find_if(begin, end, [&](const DisplayRecord& r) { return r.screen == screen; }) != end)
                continue;
            DisplayRecord* hole = std::find_if(begin, end, [](const DisplayRecord& r) { return r.screen == nullptr; });
            if (hole == end)
            {
                if (m_Count >= kMaxDisplayCount)
                    continue;
                ++m_Count;
            }
            *hole = DisplayRecord{screen, 0, 0};
        }
        std::fill(m_Fresh, m_Fresh + m_Count, false);
    }
    if (gDisplayHooks.markDisplayListChanged != nullptr)
        gDisplayHooks.markDisplayListChanged();
}

bool DisplayList::GetRecord(int index, DisplayRecord* out)
{
    Mutex::AutoLock lock(m_Mutex);
    if (index < 0 || index >= m_Count || m_Records[index].screen == nullptr)
        return false;
    DisplayRecord& record = m_Records[index];
    if (!m_Fresh[index])
    {
        m_Fresh[index] = true;
        if (gDisplayHooks.getRenderingSize != nullptr)
            gDisplayHooks.getRenderingSize(record.screen, &record.renderingWidth, &record.renderingHeight);
    }
    if (out != nullptr)
        *out = record;
    return true;
}

void DisplayList::MarkStale(const void* screen)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Records[i].screen == screen && screen != nullptr)
        {
            m_Fresh[i] = false;
            return;
        }
    }
}

int DisplayList::GetCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Count;
}

DisplayList& GetDisplayList()
{
    static DisplayList displays;
    return displays;
}

void VelmoUpdateDisplayList(void* const* screens, int count)
{
    GetDisplayList().Update(screens, count);
}

bool GetDisplayRecord(int index, DisplayRecord* out)
{
    return GetDisplayList().GetRecord(index, out);
}

void MarkDisplayRecordStale(const void* screen)
{
    GetDisplayList().MarkStale(screen);
}
