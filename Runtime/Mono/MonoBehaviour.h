#pragma once
// The script component: hosts one managed instance of a script class and calls its message methods at
// the moments of the behaviour life cycle.
//
//   - Awake ("__internalAwake", then "Awake") once per instance, when the game object is first active in
//     the hierarchy (also for a disabled behaviour); an exception in Awake disables the behaviour.
//   - OnEnable every time the behaviour joins its managers (enabled and active), after Awake.
//   - Start ("Main", then "Start") once, before the first Update/FixedUpdate/LateUpdate, or from the
//     delayed-call pass that follows the joining, whichever comes first; a behaviour disabled before then
//     has its pending start cancelled and gets a new one when enabled again.
//   - Update, FixedUpdate, LateUpdate from the behaviour managers, only for the methods the script has,
//     at the script's execution order.
//   - OnDisable (and "OnDisableINTERNAL") every time it leaves its managers after Awake.
//   - OnDestroy once, when it is destroyed after Awake.
// Stored form, after the behaviour's: "m_Script" (PPtr<MonoScript>), "m_Name" (string), then the script
// instance's stored fields (ScriptFieldTransfer.h). Reading binds the script before its fields are read.
//
// Every step checks that the instance is still alive: a script that destroys its own component inside a
// callback ends the sequence there.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingApi.h"

struct MonoScriptCache;
struct Coroutine;
class MonoScript;

class MonoBehaviour : public Behaviour
{
    VELMO_DECLARE_OBJECT(MonoBehaviour, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    // Class callback: script components receive the engine's messages through their script methods.
    static void InitializeClass();

    bool IsScriptObject() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    // The destroy notification: OnDisable for script objects, then OnDestroy, when awoken.
    void OnGameObjectDestroying() override;
    void CleanupBeforeDelete() override;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Binds the class (the registry's cache of it) and makes the instance: the given one, else a new
    // object of the class with its constructor run. Null unbinds. A behaviour in its managers leaves and
    // joins them again around the change.
    void SetScriptClass(ScriptingClass* klass, Korlex::Object* instance = nullptr);
    // Binds the class of the script asset (its cache, its execution order); 0 or an id of no script
    // unbinds.
    void SetScript(int scriptInstanceID);
    MonoScript* GetScript() const;
    // For writing without the script's class: the script reference and the stored fields by value; no
    // class is bound (the data writer runs without the managed runtime).
    void SetScriptForWriting(MonoScript* script, std::vector<DeclaredScriptField> fields);

    Korlex::Object* GetInstance() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClass* GetScriptClass() const;
    // The cache's script type; -1 without a cache.
    int GetScriptType() const;
    core::string GetScriptFullClassName() const;
    const ScriptingMethod* GetMethod(int slot) const;

    // Whether the script's GUI is laid out automatically (on by default).
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    bool IsAwake() const { return m_DidAwake; }
    bool IsStarted() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    // Whether the instance exists and still belongs to this component (not destroyed from script code).
    bool IsInstanceAlive() const;

    void CallAwake();
    // A script object (ScriptableObject class) that is awake gets "OnDisable" and "OnDisableINTERNAL".
    void WillUnloadScriptableObject();
    // Start once: "Main", then "Start" (a method returning an enumerator starts a coroutine).
    void EnsureStarted();
    // Calls a method of the instance with this behaviour as the log context; false when it threw.
    bool CallMethod(const ScriptingMethod* method);
    // Calls the first parameterless method of the name (static or instance) of the script class or its
    // bases; false when there is none.
    bool CallMethodByName(const char* name);
    // The running coroutines of this component (Coroutine.h).
    std::vector<Coroutine*>& GetCoroutines() { return m_Coroutines; }
    // The life-cycle and update methods called on this component so far (those the behaviour managers
    // made directly included).
    uint32_t GetScriptCallCount() const;

  private:
    void Bind(ScriptingClass* klass, Korlex::Object* instance);
    void Unbind();
    bool HasStartMethod() const;
    // "OnDisable", then "OnDisableINTERNAL" unless the first destroyed this behaviour; false when it died.
    bool CallDisableMessages();
    // A phase call from a behaviour manager: the inline steady state, and the full checks.
    template <int Slot> void CallPhaseMethod();
    void CallUpdateMethod(int slot);
    void ClearReadyPhaseMethods();
    // The node of an update phase's method slot (kScriptMethodUpdate, ...LateUpdate, ...FixedUpdate).
    BehaviourListNode& GetPhaseNode(int slot);
    static int DelayedStart(Object* object, void* userData);

    // What every update call reads and writes, together right after the behaviour's own fields.
    MonoScriptCache* m_ScriptCache = nullptr;
    // Per update phase (the cache's first three slots): the method once the steady state holds (the
    // script is bound and started and has the method), set by the first full call and cleared whenever
    // the binding changes, so the phase call needs neither the cache nor the start check. The same call
    // is handed to the phase's node as its direct call (the managers then make it without reading this
    // behaviour) and taken back with it.
    const ScriptingMethod* m_ReadyPhaseMethods[3] = {};
    // The calls made through this behaviour; the direct calls are counted by the nodes.
    uint32_t m_ScriptCallCount = 0;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_IsDestroying = false;
    bool m_UseGUILayout = true;
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
    PPtr<MonoScript> m_Script;
    std::vector<Coroutine*> m_Coroutines;
    std::vector<DeclaredScriptField> m_DeclaredFields;
    core::string m_Name;
};
