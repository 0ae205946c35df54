#pragma once
// The runtime initialisation registry. Units whose globals must not be built by the process's static
// constructors (the memory manager is not ready then) register an (initialise, cleanup) pair from their
// static construction; the player runs every initialise function in ascending order once the engine's
// foundations are up, and every cleanup function in the reverse order when it shuts down.
//
//     static RegisterRuntimeInitializeAndCleanup sMyUnitRegistration(InitMyUnit, CleanupMyUnit, 0);
#include <cstdint>

typedef void (*RuntimeInitializeFunction)(void* userData);

inline constexpr int kMaxRuntimeInitializeEntries = 700;

// One table of entries in static storage. The process has one (GetRuntimeInitializeRegistry); tests
// make their own so they can run passes without touching the process's entries.
class RuntimeInitializeRegistry
{
  public:
    constexpr RuntimeInitializeRegistry() : m_Count(0), m_NextId(0), m_Entries() {}

    // Appends an entry and returns its registration id (0, 1, 2, ... per registry). The 701st
    // registration is a fatal error that ends the process.
    int64_t Register(RuntimeInitializeFunction initialize, RuntimeInitializeFunction cleanup, int order,
                     void* userData);
    // Removes the entry with that id (the last entry takes its place); unknown ids change nothing.
    void Unregister(int64_t id);

    // Sorts by order and calls every initialise function not yet run. Entries registered by an
    // initialise function run later in the same pass.
    void ExecuteInitializations();
    // Sorts by order and calls every cleanup function from the last entry to the first; every entry
    // stays registered but is no longer initialised.
    void ExecuteCleanup();

    int GetCount() const { return m_Count; }
    bool IsRegistered(int64_t id) const { return FindIndex(id) >= 0; }
    bool IsInitialized(int64_t id) const;

  private:
    struct Entry
    {
        int32_t order = 0;
        void* userData = nullptr;
        RuntimeInitializeFunction initialize = nullptr;
        RuntimeInitializeFunction cleanup = nullptr;
        int64_t registrationId = 0;
        uint8_t initialized = 0;
    };

    int FindIndex(int64_t id) const;
    void SortByOrder();

    int32_t m_Count;
    int64_t m_NextId;
    Entry m_Entries[kMaxRuntimeInitializeEntries];
};

RuntimeInitializeRegistry& GetRuntimeInitializeRegistry();

// Registers on construction and unregisters on destruction; the static functions work on the process's
// registry.
class RegisterRuntimeInitializeAndCleanup
{
  public:
    RegisterRuntimeInitializeAndCleanup(RuntimeInitializeFunction initialize,
                                        RuntimeInitializeFunction cleanup, int order = 0,
                                        void* userData = nullptr);
    ~RegisterRuntimeInitializeAndCleanup();
    RegisterRuntimeInitializeAndCleanup(const RegisterRuntimeInitializeAndCleanup&) = delete;
    RegisterRuntimeInitializeAndCleanup& operator=(const RegisterRuntimeInitializeAndCleanup&) = delete;

    int64_t GetRegistrationId() const { return m_RegistrationId; }

    static int64_t Register(RuntimeInitializeFunction initialize, RuntimeInitializeFunction cleanup,
                            int order, void* userData = nullptr);
    static void Unregister(int64_t id);
    static void ExecuteInitializations();
    static void ExecuteCleanup();

  private:
    int64_t m_RegistrationId;
};
