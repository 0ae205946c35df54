#pragma once
// Reference-counted objects that free themselves. An object is created with VELMO_NEW under the label
// it is given, starts with one reference, and when Release brings the count to 0 its (virtual)
// destructor runs and its memory is freed under that label. The thread-safe form counts atomically:
// the releasing thread that reaches 0 issues an acquire barrier before destroying.
// Derive as: class MyData : public ThreadSharedObject<MyData> { ... };
#include <atomic>
#include <type_traits>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, bool kThreadSafe>
class SharedObject
{
public:
    explicit SharedObject(MemLabelId label) : m_label(label), m_refCount(1) {}
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void Retain() const
    {
        if constexpr (kThreadSafe)
            m_refCount.fetch_add(1, std::memory_order_relaxed);
        else
            ++m_refCount;
    }

    void Release() const
    {
        if constexpr (kThreadSafe)
        {
            if (m_refCount.fetch_sub(1, std::memory_order_release) != 1)
                return;
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        else
        {
            if (--m_refCount != 0)
                return;
        }
        MemLabelId label = m_label;
        DeleteWithLabel(static_cast<T*>(const_cast<SharedObject*>(this)), label);
    }

    int GetRefCount() const
    {
        if constexpr (kThreadSafe)
            return m_refCount.load(std::memory_order_relaxed);
        else
            return m_refCount;
    }
    MemLabelId GetMemoryLabel() const { return m_label; }

protected:
    ~SharedObject() = default;

private:
    MemLabelId m_label;
    mutable std::conditional_t<kThreadSafe, std::atomic<int>, int> m_refCount;
};

template <class T>
class ThreadSharedObject : public SharedObject<T, true>
{
public:
    explicit ThreadSharedObject(MemLabelId label) : SharedObject<T, true>(label) {}

protected:
    ~ThreadSharedObject() = default;
};
