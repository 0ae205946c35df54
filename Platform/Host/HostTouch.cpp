#include "Platform/Host/HostTouch.h"

HostTouch* HostTouch::Create(int fingerId)
{
    HostTouch* touch = new HostTouch();
    touch->fingerId = fingerId;
    return touch;
}

void HostTouch::Retain()
{
    m_RetainCount.fetch_add(1, std::memory_order_relaxed);
}

void HostTouch::Release()
{
    if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
