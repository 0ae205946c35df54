#pragma once
// Weak pointers. An object that can be referred to weakly creates one shared block (WeakPtr<T>::
// SharedData) under its own label, holding the block's first reference and a pointer back to
// itself. Weak references share that block; reading one gives the object, or null once the object
// has cleared the block on destruction. The block is freed with the last reference.
//   class Clip { WeakPtr<Clip>::SharedData* m_WeakData = WeakPtr<Clip>::CreateSharedData(this, kMemAudio);
//                ~Clip() { WeakPtr<Clip>::DetachSharedData(m_WeakData); } };
//   WeakPtr<Clip> ref(clip.m_WeakData);  ...  if (Clip* c = ref.Get()) ...
// The reference count is thread-safe; clearing and reading the object pointer belong to the thread
// that owns the object.
#include "Runtime/Utilities/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject<WeakPtrSharedData>
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : ThreadSharedObject<WeakPtrSharedData>(label) {}
    virtual ~WeakPtrSharedData();
};

template <class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(MemLabelId label, T* target) : WeakPtrSharedData(label), m_Target(target) {}
        virtual T* Get() const { return m_Target; }
        void ClearTarget() { m_Target = nullptr; }

    private:
        T* m_Target;
    };

    // The object's side: a new block with one reference (the object's own) pointing at the object.
    static SharedData* CreateSharedData(T* target, MemLabelId label)
    {
        return VELMO_NEW(SharedData, label)(label, target);
    }
    // The object's side when it goes away: clears the pointer and drops the object's reference.
    static void DetachSharedData(SharedData*& data)
    {
        if (data == nullptr)
            return;
        data->ClearTarget();
        data->Release();
        data = nullptr;
    }

    WeakPtr() : m_Data(nullptr) {}
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->Retain();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    ~WeakPtr() { Reset(); }

    WeakPtr& operator=(const WeakPtr& other)
    {
        SharedData* data = other.m_Data; // read first: other may be this reference
        if (data != nullptr)
            data->Retain();
        Reset();
        m_Data = data;
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept
    {
        if (&other != this)
        {
            Reset();
            m_Data = other.m_Data;
            other.m_Data = nullptr;
        }
        return *this;
    }

    // Drops this reference; the block goes with the last one.
    void Reset()
    {
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
    }

    // The object, or null when it is gone or this reference is empty.
    T* Get() const { return m_Data != nullptr ? m_Data->Get() : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

private:
    SharedData* m_Data;
};
