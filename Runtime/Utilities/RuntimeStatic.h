#pragma once
// A global object that is not built by the process's static constructors: a pointer to an object created
// with a memory label and an alignment, either at once, in the runtime initialisation pass, or by its
// getter on first use, and destroyed in the cleanup pass. The two names label the object in memory
// reports.
//
//     static RuntimeStatic<MyManager> sManager(kMemManager, 16, "Core", "MyManager",
//                                              kRuntimeStaticCreateInInitialization);
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

enum RuntimeStaticCreationMode : int
{
    kRuntimeStaticCreateNow = 0,              // created when the RuntimeStatic is initialised
    kRuntimeStaticCreateInInitialization = 1, // created in the runtime initialisation pass
    kRuntimeStaticCreateOnFirstUse = 2,       // created by Get on first use; only the cleanup is registered
};

inline constexpr int kRuntimeStaticNameLength = 32;

// The type-independent part: storage, names and the registration.
class RuntimeStaticBase
{
  public:
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }
    MemLabelId GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    bool IsCreated() const { return m_Pointer != nullptr; }

  protected:
    RuntimeStaticBase(MemLabelId label, size_t alignment)
        : m_Pointer(nullptr), m_Label(label), m_Alignment(alignment), m_AreaName(), m_ObjectName(),
          m_Registry(nullptr), m_RegistrationId(-1)
    {
    }
    ~RuntimeStaticBase();

    // Copies the names and registers (create, destroy) with the registry (the process's when null); the
    // create function is registered in mode 1 only.
    void InitializeBase(const char* areaName, const char* objectName, int creationMode, int order,
                        RuntimeInitializeFunction create, RuntimeInitializeFunction destroy,
                        RuntimeInitializeRegistry* registry);

    void* m_Pointer;
    MemLabelId m_Label;
    size_t m_Alignment;
    char m_AreaName[kRuntimeStaticNameLength];
    char m_ObjectName[kRuntimeStaticNameLength];
    RuntimeInitializeRegistry* m_Registry;
    int64_t m_RegistrationId;
};

template <class T> class RuntimeStatic : public RuntimeStaticBase
{
  public:
    RuntimeStatic(MemLabelId label, size_t alignment, const char* areaName, const char* objectName,
                  int creationMode = kRuntimeStaticCreateInInitialization, int order = 0,
                  RuntimeInitializeRegistry* registry = nullptr)
        : RuntimeStaticBase(label, alignment < alignof(T) ? alignof(T) : alignment),
          m_CreationMode(creationMode)
    {
        InitializeBase(areaName, objectName, creationMode, order, &CreateCallback, &DestroyCallback,
                       registry);
        if (creationMode == kRuntimeStaticCreateNow)
            Create();
    }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    // The object; in mode 2 it is created here on first use. Null before creation in modes 0 and 1.
    T* Get()
    {
        if (m_Pointer == nullptr && m_CreationMode == kRuntimeStaticCreateOnFirstUse)
            Create();
        return static_cast<T*>(m_Pointer);
    }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

    void Create()
    {
        if (m_Pointer == nullptr)
            m_Pointer = new (m_Label, m_Alignment, "", __LINE__) T();
    }

    void Destroy()
    {
        T* object = static_cast<T*>(m_Pointer);
        if (object == nullptr)
            return;
        m_Pointer = nullptr;
        object->~T();
        FreeWithLabel(object, m_Label);
    }

  private:
    static void CreateCallback(void* self) { static_cast<RuntimeStatic*>(self)->Create(); }
    static void DestroyCallback(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

    int m_CreationMode;
};
