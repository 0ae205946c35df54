#include "PlatformDependent/rUdevoRuzuza/AccelerometerInput.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"

void AccelerationEventQueue::ClearLocked()
{
    m_Count = 0;
    m_Acceleration = Vector3f::zero;
}

void AccelerationEventQueue::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    ClearLocked();
}

void AccelerationEventQueue::Queue(Vector3f acceleration, double timestamp, uint32_t frame)
{
    Mutex::AutoLock lock(m_Mutex);
    if (frame != m_LastFrame)
        ClearLocked();
    if (m_Count < kMaxAccelerationEventsPerFrame)
    {
        float delta = m_PreviousTimestamp > 0.0 ? static_cast<float>(timestamp - m_PreviousTimestamp) : 0.0f;
        m_Events[m_Count++] = AccelerationEvent{acceleration, delta};
    }
    m_Acceleration = acceleration;
    m_PreviousTimestamp = timestamp;
    m_LastFrame = frame;
}

int AccelerationEventQueue::GetCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Count;
}

bool AccelerationEventQueue::GetEvent(int index, AccelerationEvent* out) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (index < 0 || index >= m_Count || out == nullptr)
        return false;
    *out = m_Events[index];
    return true;
}

Vector3f AccelerationEventQueue::GetAcceleration() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Acceleration;
}

AccelerationEventQueue& GetAccelerationEventQueue()
{
    static AccelerationEventQueue queue;
    return queue;
}

void QueueAccelerationEvent(float x, float y, float z, double timestamp)
{
    GetAccelerationEventQueue().Queue(Vector3f(x, y, z), timestamp, GetTouchFrameCounter());
}

void ClearAccelerationEvents()
{
    GetAccelerationEventQueue().Clear();
}

int GetAccelerationEventCount()
{
    return GetAccelerationEventQueue().GetCount();
}

bool GetAccelerationEvent(int index, AccelerationEvent* out)
{
    return GetAccelerationEventQueue().GetEvent(index, out);
}

Vector3f GetAcceleration()
{
    return GetAccelerationEventQueue().GetAcceleration();
}
