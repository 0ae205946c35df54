#pragma once
// The accelerometer's events of the current frame. Readings arrive on the sensor thread; scripts read
// them on the main thread. Every operation takes the queue's lock.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Threads/Mutex.h"

struct AccelerationEvent
{
    Vector3f acceleration; // in g
    float deltaTime;       // seconds since the previous reading; 0 for the first one
};

inline constexpr int kMaxAccelerationEventsPerFrame = 120;

class AccelerationEventQueue
{
  public:
    // One reading at the platform timestamp, queued for the given touch frame. The first reading of a
    // frame empties the queue of the frame before; readings past 120 in a frame are not queued but
    // still become the current acceleration.
    void Queue(Vector3f acceleration, double timestamp, uint32_t frame);
    // Empties the queue and zeroes the current acceleration (the previous timestamp stays).
    void Clear();
    int GetCount() const;
    // Copies one event; false for an index outside the queue.
    bool GetEvent(int index, AccelerationEvent* out) const;
    Vector3f GetAcceleration() const;

  private:
    void ClearLocked();

    mutable Mutex m_Mutex;
    AccelerationEvent m_Events[kMaxAccelerationEventsPerFrame] = {};
    int m_Count = 0;
    Vector3f m_Acceleration = Vector3f::zero;
    double m_PreviousTimestamp = -1.0;
    uint32_t m_LastFrame = 0;
};

// The process-wide queue; readings are stamped with the touch frame counter.
AccelerationEventQueue& GetAccelerationEventQueue();
void QueueAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
int GetAccelerationEventCount();
bool GetAccelerationEvent(int index, AccelerationEvent* out);
Vector3f GetAcceleration();
