#pragma once
// A fixed-capacity list of hooks. Owners embed one per event; modules register plain functions or
// functions that take a user-data pointer first, and the owner later calls all of them in registration
// order. The array never allocates and is never resized; it is zero-initialised so that arrays in static
// storage are usable before any constructor has run. Registration and invocation are not synchronised.
#include <cstdint>

inline constexpr int kMaxCallback = 65;

// Logs the error of a registration into a full array (kept out of line so this header stays light).
void ReportCallbackArrayFull();

template <class Signature> class CallbackArray;

template <class... Args> class CallbackArray<void(Args...)>
{
  public:
    typedef void (*FunctionType)(Args...);
    typedef void (*FunctionWithUserDataType)(void* userData, Args...);

    constexpr CallbackArray() : m_Entries(), m_Count(0) {}

    // Appends one entry. A non-null plain function is stored as it is (called without the user data);
    // otherwise the user-data function is stored and called with the user data first. The user data is
    // kept in both cases. A full array logs an error and registers nothing.
    bool Register(FunctionType function, FunctionWithUserDataType functionWithUserData = nullptr,
                  void* userData = nullptr)
    {
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        Entry& entry = m_Entries[m_Count];
        if (function != nullptr)
        {
            entry.function = reinterpret_cast<GenericFunction>(function);
            entry.passUserData = 0;
        }
        else
        {
            entry.function = reinterpret_cast<GenericFunction>(functionWithUserData);
            entry.passUserData = 1;
        }
        entry.userData = userData;
        ++m_Count;
        return true;
    }

    bool Register(FunctionWithUserDataType functionWithUserData, void* userData)
    {
        return Register(nullptr, functionWithUserData, userData);
    }

    // Removes the first entry with this function and user data; later entries move down one place.
    bool Unregister(FunctionType function, void* userData = nullptr)
    {
        return UnregisterGeneric(reinterpret_cast<GenericFunction>(function), userData);
    }

    bool Unregister(FunctionWithUserDataType function, void* userData)
    {
        return UnregisterGeneric(reinterpret_cast<GenericFunction>(function), userData);
    }

    bool IsRegistered(FunctionType function, void* userData = nullptr) const
    {
        return Find(reinterpret_cast<GenericFunction>(function), userData) >= 0;
    }

    bool IsRegistered(FunctionWithUserDataType function, void* userData) const
    {
        return Find(reinterpret_cast<GenericFunction>(function), userData) >= 0;
    }

    // Calls every entry from index 0 upward. The count is read again before each call, so a callback
    // that registers another one gets it called in the same pass.
    void Invoke(Args... args)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.passUserData)
                reinterpret_cast<FunctionWithUserDataType>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<FunctionType>(entry.function)(args...);
        }
    }

    uint32_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    void* GetUserData(uint32_t index) const { return m_Entries[index].userData; }
    bool PassesUserData(uint32_t index) const { return m_Entries[index].passUserData != 0; }
    // The stored function of an entry, in the form it was registered with.
    FunctionType GetFunction(uint32_t index) const
    {
        return m_Entries[index].passUserData ? nullptr
                                             : reinterpret_cast<FunctionType>(m_Entries[index].function);
    }
    FunctionWithUserDataType GetFunctionWithUserData(uint32_t index) const
    {
        return m_Entries[index].passUserData
                   ? reinterpret_cast<FunctionWithUserDataType>(m_Entries[index].function)
                   : nullptr;
    }

  private:
    typedef void (*GenericFunction)();

    struct Entry
    {
        GenericFunction function = nullptr;
        void* userData = nullptr;
        uint8_t passUserData = 0;
    };

    int Find(GenericFunction function, void* userData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].function == function && m_Entries[i].userData == userData)
                return static_cast<int>(i);
        }
        return -1;
    }

    bool UnregisterGeneric(GenericFunction function, void* userData)
    {
        int found = Find(function, userData);
        if (found < 0)
            return false;
        for (uint32_t i = static_cast<uint32_t>(found); i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        m_Entries[m_Count - 1] = Entry();
        --m_Count;
        return true;
    }

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};
