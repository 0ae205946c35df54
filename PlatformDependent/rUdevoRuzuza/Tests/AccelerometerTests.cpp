#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "PlatformDependent/rUdevoRuzuza/AccelerometerInput.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"

namespace AccelerometerTestsLocal
{
AccelerationEvent EventAt(const AccelerationEventQueue& queue, int index)
{
    AccelerationEvent event = {};
    EXPECT_TRUE(queue.GetEvent(index, &event)) << index;
    return event;
}

TEST(AccelerometerTest, ReadingsOfOneFrameWithTimeDeltas)
{
    AccelerationEventQueue queue;
    queue.Queue(Vector3f(0, 0, -1), 10.0, 1);
    queue.Queue(Vector3f(0.5f, 0, -1), 10.25, 1);
    ASSERT_EQ(2, queue.GetCount());
    EXPECT_FLOAT_EQ(0.0f, EventAt(queue, 0).deltaTime) << "the first reading after start";
    EXPECT_FLOAT_EQ(0.25f, EventAt(queue, 1).deltaTime);
    EXPECT_FLOAT_EQ(0.5f, EventAt(queue, 1).acceleration.x);
    EXPECT_FLOAT_EQ(0.5f, queue.GetAcceleration().x);
    AccelerationEvent event;
    EXPECT_FALSE(queue.GetEvent(2, &event));
    EXPECT_FALSE(queue.GetEvent(-1, &event));
}

TEST(AccelerometerTest, TheQueueHoldsOnlyTheLatestFrameWithReadings)
{
    AccelerationEventQueue queue;
    queue.Queue(Vector3f(1, 0, 0), 1.0, 5);
    queue.Queue(Vector3f(2, 0, 0), 1.1, 5);
    // Frame 6 has no readings: scripts still see frame 5's.
    EXPECT_EQ(2, queue.GetCount());
    queue.Queue(Vector3f(3, 0, 0), 1.3, 7);
    ASSERT_EQ(1, queue.GetCount());
    EXPECT_FLOAT_EQ(3.0f, EventAt(queue, 0).acceleration.x);
    EXPECT_NEAR(0.2f, EventAt(queue, 0).deltaTime, 1e-6);
}

TEST(AccelerometerTest, At120ReadingsAFrameIsFullButTheCurrentValueFollows)
{
    AccelerationEventQueue queue;
    for (int i = 0; i < 130; ++i)
        queue.Queue(Vector3f(static_cast<float>(i), 0, 0), 1.0 + i * 0.001, 3);
    EXPECT_EQ(kMaxAccelerationEventsPerFrame, queue.GetCount());
    EXPECT_FLOAT_EQ(119.0f, EventAt(queue, 119).acceleration.x);
    EXPECT_FLOAT_EQ(129.0f, queue.GetAcceleration().x);
}

TEST(AccelerometerTest, ClearingKeepsThePreviousTimestamp)
{
    AccelerationEventQueue queue;
    queue.Queue(Vector3f(1, 1, 1), 2.0, 1);
    queue.Clear();
    EXPECT_EQ(0, queue.GetCount());
    EXPECT_FLOAT_EQ(0.0f, queue.GetAcceleration().y);
    queue.Queue(Vector3f(1, 1, 1), 2.5, 1);
    EXPECT_FLOAT_EQ(0.5f, EventAt(queue, 0).deltaTime);
}

TEST(AccelerometerTest, ResettingTheTouchesClearsTheEvents)
{
    VelmoResetTouches();
    QueueAccelerationEvent(0, 1, 0, 100.0);
    EXPECT_EQ(1, GetAccelerationEventCount());
    EXPECT_FLOAT_EQ(1.0f, GetAcceleration().y);
    VelmoResetTouches();
    EXPECT_EQ(0, GetAccelerationEventCount());
    EXPECT_FLOAT_EQ(0.0f, GetAcceleration().y);
}

TEST(AccelerometerTest, TheSensorThreadQueuesWhileTheMainThreadStepsFrames)
{
    VelmoResetTouches();
    constexpr int kReadings = 5000;
    std::atomic<bool> done{false};
    std::thread sensor([&] {
        for (int i = 1; i <= kReadings; ++i)
            QueueAccelerationEvent(static_cast<float>(i), 0, 0, i * 0.01);
        done.store(true);
    });
    int frames = 0;
    while (!done.load() || frames < 10)
    {
        int count = GetAccelerationEventCount();
        ASSERT_LE(count, kMaxAccelerationEventsPerFrame);
        // Readings within a frame's queue stay in arrival order.
        float previous = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            AccelerationEvent event;
            if (!GetAccelerationEvent(i, &event))
                break; // a new frame's first reading emptied the queue meanwhile
            ASSERT_GT(event.acceleration.x, previous);
            previous = event.acceleration.x;
        }
        VelmoProcessTouches();
        ++frames;
    }
    sensor.join();
    EXPECT_FLOAT_EQ(static_cast<float>(kReadings), GetAcceleration().x);
    VelmoResetTouches();
}
} // namespace AccelerometerTestsLocal
