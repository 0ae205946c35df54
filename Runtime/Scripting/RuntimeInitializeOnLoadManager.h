#pragma once
// The managed static methods that run when the player's first scene loads (global manager slot 18): some
// before the scene's objects wake, the others after the load has finished. Each phase has two lists, the
// engine's methods first, then the game's, stored already in execution order as indexes into the table
// of methods, which names each method's class, and the class its assembly and namespace.
//
// Each method is found through the scripting bridge (ScriptingStaticMethodInterface) and called without
// arguments. A class or method that no loaded assembly has is skipped without a message; an exception
// in a method is logged by the bridge; the run goes on either way. An index that the stored tables do
// not have is reported as an error and its entry skipped.
//
// The phases run for loads of mode 2 (the first scene at start-up) and 4: the before phase from the
// scene loader's before-wake callbacks, the after phase from its load-finished listeners, both
// registered by InitializeClass. Main thread only; the tables do not change after the read.
//
// Stored form (class version 1), after the global manager part, which stores nothing:
//   "m_AssemblyNames", "m_NamespaceNames"  vector of string (aligned after each; one more align)
//   "m_ClassInfos"         vector of "ClassInfo" {"m_AssemblyNameIndex" int, "m_NamespaceIndex" int,
//                          "m_ClassName" string, "m_NumOfMethods" int, "m_MethodIndex" int,
//                          "m_IsVelmoClass" bool}
//   "m_ClassMethodInfos"   vector of "ClassMethodInfo" {"m_ClassIndex" int, "m_MethodName" string,
//                          "m_OrderNumber" int}
//   "m_BeforeVelmoMethodExecutionOrders", "m_AfterVelmoMethodExecutionOrders",
//   "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"   vector of int
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class DeferredAwakeList;

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    struct ClassInfo
    {
        VELMO_DECLARE_SERIALIZE_NO_PPTR(ClassInfo)
        // Two indexes, an empty name, two counts and the flag with its padding.
        static constexpr size_t kMinByteSize = 24;
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName{kMemManager};
        // Kept as read; the lists below already give the order.
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsVelmoClass = false;
    };
    struct ClassMethodInfo
    {
        VELMO_DECLARE_SERIALIZE_NO_PPTR(ClassMethodInfo)
        static constexpr size_t kMinByteSize = 12;
        int32_t m_ClassIndex = 0;
        core::string m_MethodName{kMemManager};
        // Kept as read; the lists below already give the order.
        int32_t m_OrderNumber = 0;
    };
    typedef dynamic_array<int32_t> IndexList;

    enum Phase : int
    {
        kBeforeSceneLoad = 0,
        kAfterSceneLoad = 1,
    };

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override;

    // Class callbacks: register / unregister the two scene-load hooks.
    static void InitializeClass();
    static void CleanupClass();

    // The before phase (true: the engine's then the game's before-lists) or the after phase.
    void ExecuteInitializeOnLoad(bool before);
    // Runs one list in order (a copy of it, so a method cannot disturb the run).
    void ExecuteMethods(const IndexList& list, const char* listName);

    // The before-wake hook of scene loads: the before phase for load modes 2 and 4.
    static void OnSceneObjectsLoaded(int sceneHandle, DeferredAwakeList* objects, int loadMode);
    // The load-finished hook of scene loads: the after phase for load modes 2 and 4.
    static void OnSceneLoadFinished(int sceneHandle, int loadMode);

    // Filling the tables (the data writer): appends the method, adding its assembly, namespace and class
    // when new, at the end of the phase's engine list (velmoMethod) or game list. Returns its index.
    int AddMethod(const char* assemblyName, const char* namespaceName, const char* className, const char* methodName,
                  bool velmoMethod, Phase phase, int orderNumber = 0);

    const dynamic_array<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const dynamic_array<core::string>& GetNamespaceNames() const { return m_NamespaceNames; }
    const dynamic_array<ClassInfo>& GetClassInfos() const { return m_ClassInfos; }
    const dynamic_array<ClassMethodInfo>& GetClassMethodInfos() const { return m_ClassMethodInfos; }
    const IndexList& GetBeforeVelmoMethodExecutionOrders() const { return m_BeforeVelmoMethodExecutionOrders; }
    const IndexList& GetAfterVelmoMethodExecutionOrders() const { return m_AfterVelmoMethodExecutionOrders; }
    const IndexList& GetBeforeMethodExecutionOrders() const { return m_BeforeMethodExecutionOrders; }
    const IndexList& GetAfterMethodExecutionOrders() const { return m_AfterMethodExecutionOrders; }

  private:
    // The method of a list entry with its class, assembly and namespace names; false (with the error)
    // when an index is outside its table.
    bool ResolveEntry(int position, int32_t methodIndex, const char* listName, const ClassMethodInfo*& method,
                      const ClassInfo*& classInfo) const;

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    IndexList m_BeforeVelmoMethodExecutionOrders;
    IndexList m_AfterVelmoMethodExecutionOrders;
    IndexList m_BeforeMethodExecutionOrders;
    IndexList m_AfterMethodExecutionOrders;
};

// The manager of the global manager table (slot 18), or null when the global managers are not loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
