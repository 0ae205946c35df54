// Interlocked: wrap-around arithmetic, exchanges of values and references, and atomicity under threads.
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>
#include "Platform/Korlex/Interlocked.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

namespace KorlexInterlockedTests
{
using KorlexTests::Node;

TEST(KorlexInterlocked, ArithmeticWrapsAndReturnsTheNewValue)
{
    int32_t top = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Korlex::InterlockedIncrement(top), std::numeric_limits<int32_t>::min());
    int64_t value = 10;
    EXPECT_EQ(Korlex::InterlockedAdd(value, int64_t{-15}), -5);
    EXPECT_EQ(Korlex::InterlockedDecrement(value), -6);
    int32_t bottom = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(Korlex::InterlockedAdd(bottom, -1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Korlex::InterlockedRead(value), -6);
}

TEST(KorlexInterlocked, ExchangesReturnTheOldValue)
{
    Node* first = Korlex::New<Node>();
    Node* second = Korlex::New<Node>();
    Korlex::Object* field = first;
    EXPECT_EQ(Korlex::InterlockedCompareExchange<Korlex::Object*>(field, second, second), first);
    EXPECT_EQ(field, first) << "no store when the comparand differs";
    EXPECT_EQ(Korlex::InterlockedCompareExchange<Korlex::Object*>(field, second, first), first);
    EXPECT_EQ(field, second);
    EXPECT_EQ(Korlex::InterlockedExchange<Korlex::Object*>(field, nullptr), second);
    EXPECT_EQ(field, nullptr);

    double number = 1.5;
    EXPECT_EQ(Korlex::InterlockedCompareExchange(number, 2.5, 1.5), 1.5);
    EXPECT_EQ(number, 2.5);
    float single = 0.0f;
    EXPECT_EQ(Korlex::InterlockedCompareExchange(single, 1.0f, -0.0f), 0.0f);
    EXPECT_EQ(single, 0.0f) << "floating-point comparands compare by their bits: -0 is not 0";
}

TEST(KorlexInterlocked, IncrementsFromManyThreadsAreNotLost)
{
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 10000; ++i)
                Korlex::InterlockedIncrement(counter);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}
} // namespace KorlexInterlockedTests
