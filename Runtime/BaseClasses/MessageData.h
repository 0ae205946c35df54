#pragma once
// The value delivered with one engine message: its type (a runtime type record, or null for messages
// without a value) and one 64-bit word holding an integer, a float, a bool or a pointer as the type
// says. A second 64-bit word is carried along and is 0 for every message of the engine.
#include <cstdint>
#include <cstring>

struct RuntimeTypeRecord;

struct MessageData
{
    const RuntimeTypeRecord* type = nullptr;
    uint64_t value = 0;
    uint64_t extra = 0;

    MessageData() = default;

    void SetInt(int64_t data, const RuntimeTypeRecord* dataType)
    {
        type = dataType;
        value = static_cast<uint64_t>(data);
    }
    void SetFloat(float data, const RuntimeTypeRecord* dataType)
    {
        type = dataType;
        uint32_t bits;
        std::memcpy(&bits, &data, sizeof(bits));
        value = bits;
    }
    void SetBool(bool data, const RuntimeTypeRecord* dataType)
    {
        type = dataType;
        value = data ? 1u : 0u;
    }
    // An object or any other pointer (a collision record, a tile change, ...).
    void SetPointer(const void* data, const RuntimeTypeRecord* dataType)
    {
        type = dataType;
        value = reinterpret_cast<uintptr_t>(data);
    }

    int64_t GetInt() const { return static_cast<int64_t>(value); }
    float GetFloat() const
    {
        uint32_t bits = static_cast<uint32_t>(value);
        float data;
        std::memcpy(&data, &bits, sizeof(data));
        return data;
    }
    bool GetBool() const { return value != 0; }
    template <class T> T* GetPointer() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(value)); }
};
