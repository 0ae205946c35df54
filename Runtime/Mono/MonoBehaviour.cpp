#include "Runtime/Mono/MonoBehaviour.h"
#include <cstring>
#include <iterator>
#include <utility>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Invoke.h"
#include "Runtime/BaseClasses/BehaviourSlots.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDescriptor.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The delayed start runs in the first delayed-call pass of the fixed-step, frame or start-up masks.
constexpr uint32_t kDelayedStartMode = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallStartup;
constexpr float kDelayedStartDelay = -10.0f;

// The behaviour of the id is still this one and its instance still belongs to it: nothing it called
// destroyed it.
bool StillAlive(int instanceID, const MonoBehaviour* behaviour)
{
    return Object::IDToPointer(instanceID) == behaviour && behaviour->IsInstanceAlive();
}

bool IsActiveGameObject(const MonoBehaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The message's value as the script method's argument. A method whose parameter is a reference (object)
// gets a number or flag boxed: handing it the value's address would pass a pointer to no object.
void AddMessageArgument(ManagedMethodCall& call, const ScriptingMethod& method, const MessageData& data)
{
    const RuntimeTypeRecord* type = data.type;
    if (type == nullptr)
    {
        call.AddObject(nullptr);
        return;
    }
    const Korlex::Class* parameter = method.parameters[0].type;
    const bool boxed = parameter != nullptr && !parameter->isValueType;
    if (std::strcmp(type->className, "int") == 0)
    {
        const int32_t value = static_cast<int32_t>(data.GetInt());
        boxed ? call.AddObject(Korlex::Box(value)) : call.AddInt(value);
    }
    else if (std::strcmp(type->className, "float") == 0)
    {
        const float value = data.GetFloat();
        boxed ? call.AddObject(Korlex::Box(value)) : call.AddFloat(value);
    }
    else if (std::strcmp(type->className, "bool") == 0)
    {
        const bool value = data.GetBool();
        boxed ? call.AddObject(Korlex::Box(value)) : call.AddBoolean(value);
    }
    else
        call.AddObject(GetOrCreateScriptingWrapper(data.GetPointer<Object>()));
}

// The class fallback: an engine message calls the script method of the message's slot.
void DeliverMessageToScript(Component* receiver, int messageIndex, MessageData& data)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    const ScriptingMethod* method = behaviour->GetMethod(ScriptMethodSlotForMessage(messageIndex));
    if (method == nullptr || !behaviour->IsInstanceAlive())
        return;
    if (HasMessageList() && messageIndex >= 0 &&
        static_cast<size_t>(messageIndex) < GetMessageList().size() &&
        GetMessageList()[messageIndex]->IsSentOnlyToEnabled() && !behaviour->GetEnabled())
        return;
    ManagedMethodCall call(behaviour->GetInstance(), method);
    call.SetContextInstanceID(behaviour->GetInstanceID());
    if (method->ParameterCount() == 1)
        AddMessageArgument(call, *method, data);
    Korlex::Exception* exception = nullptr;
    // A message method may be a coroutine.
    Korlex::Object* result = call.Invoke(&exception);
    if (exception == nullptr)
        StartCoroutineIfEnumerator(*behaviour, result, method->name);
}

bool ScriptHandlesMessage(Component* receiver, int messageIndex)
{
    return static_cast<MonoBehaviour*>(receiver)->GetMethod(ScriptMethodSlotForMessage(messageIndex)) !=
           nullptr;
}

// The managers' walk over script components: a slot with a direct call (a started script's phase method,
// MonoBehaviour::CallUpdateMethod) runs the method on the managed instance, as the component's steady
// state does, but from the slot alone; any other slot gets the behaviour's phase call.
template <BehaviourPhase Phase>
inline __attribute__((always_inline)) void CallScriptSlot(const BehaviourSlot& slot,
                                                          BehaviourSlotRecord& record)
{
    if (!slot.HasDirectCall())
    {
        CallBehaviourPhase<Phase>(*slot.GetBehaviour());
        return;
    }
    // Everything from the slot and record is read before the call, which may empty them or move them.
    auto* const instance = static_cast<Korlex::Object*>(slot.target);
    const auto* method = static_cast<const ScriptingMethod*>(slot.method);
    ++record.directCalls;
    const int ownerInstanceID = record.ownerInstanceID;
    if (Korlex::Exception* exception = Korlex::InvokeParameterless(method, instance)) [[unlikely]]
        LogScriptingException(exception, ownerInstanceID, nullptr, true);
}

template <BehaviourPhase Phase> void WalkScriptSlots(BehaviourSlotArray& array)
{
    WalkBehaviourSlots(array, [](const BehaviourSlot& slot, BehaviourSlotRecord& record, size_t)
                       { CallScriptSlot<Phase>(slot, record); });
}

void WalkScriptSlots(BehaviourSlotArray& array, BehaviourPhase phase)
{
    switch (phase)
    {
    case BehaviourPhase::kUpdate:
        WalkScriptSlots<BehaviourPhase::kUpdate>(array);
        return;
    case BehaviourPhase::kFixedUpdate:
        WalkScriptSlots<BehaviourPhase::kFixedUpdate>(array);
        return;
    case BehaviourPhase::kLateUpdate:
        WalkScriptSlots<BehaviourPhase::kLateUpdate>(array);
        return;
    }
}
} // namespace

MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

MonoBehaviour::~MonoBehaviour()
{
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        if (script.GetInstanceID() != m_Script.GetInstanceID())
            SetScript(script.GetInstanceID());
    if constexpr (!TransferFunction::IsReading())
        if (GetInstance() == nullptr)
            TransferDeclaredScriptFields(transfer, m_DeclaredFields);
    TransferScriptFields(transfer, GetInstance());
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

void MonoBehaviour::InitializeClass()
{
    GetMessageHandler().RegisterFallback(GetTypeStatic(), &DeliverMessageToScript, &ScriptHandlesMessage);
    SetBehaviourSlotWalker(&WalkScriptSlots);
}

const char* MonoBehaviour::GetName() const
{
    return GetGameObjectPtr() != nullptr ? Behaviour::GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Behaviour::SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

Korlex::Object* MonoBehaviour::GetInstance() const
{
    return static_cast<Korlex::Object*>(GetCachedManagedObject());
}

bool MonoBehaviour::IsInstanceAlive() const
{
    Korlex::Object* instance = GetInstance();
    return instance != nullptr && ScriptingObjectGetNativePtr(instance) == this;
}

ScriptingClass* MonoBehaviour::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptCacheNotClassified;
}

core::string MonoBehaviour::GetScriptFullClassName() const
{
    ScriptingClass* klass = GetScriptClass();
    if (klass == nullptr)
        return core::string();
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (nameSpace == nullptr || nameSpace[0] == '\0')
        return ScriptingClassGetName(klass);
    return FormatString("%s.%s", nameSpace, ScriptingClassGetName(klass));
}

const ScriptingMethod* MonoBehaviour::GetMethod(int slot) const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetMethod(slot) : nullptr;
}

bool MonoBehaviour::HasStartMethod() const
{
    return GetMethod(kScriptMethodCoroutineStart) != nullptr ||
           GetMethod(kScriptMethodCoroutineMain) != nullptr;
}

void MonoBehaviour::SetScriptClass(ScriptingClass* klass, Korlex::Object* instance)
{
    const bool wasAdded = IsAdded();
    if (wasAdded)
        RemoveFromManager();
    Bind(klass, instance);
    if (wasAdded && Object::IDToPointer(GetInstanceID()) == this)
        AddToManager();
}

MonoScript* MonoBehaviour::GetScript() const
{
    // A loading thread takes the script only from what is loaded or being loaded, never starting a load.
    return ObjectDynamicCast<MonoScript>(
        Object::IDToPointerForLoad(m_Script.GetInstanceID(), !CurrentThread::IsMainThread()));
}

void MonoBehaviour::SetScriptForWriting(MonoScript* script, std::vector<DeclaredScriptField> fields)
{
    m_Script = PPtr<MonoScript>(script);
    m_DeclaredFields = std::move(fields);
}

void MonoBehaviour::SetScript(int scriptInstanceID)
{
    m_Script.SetInstanceID(scriptInstanceID);
    MonoScript* script = GetScript();
    // A script read in the same load may not be awake yet: bind it now.
    if (script != nullptr && script->GetScriptCache() == nullptr)
        script->Rebuild();
    SetScriptClass(script != nullptr ? script->GetScriptClass() : nullptr);
}

void MonoBehaviour::ClearReadyPhaseMethods()
{
    for (int slot = 0; slot < static_cast<int>(std::size(m_ReadyPhaseMethods)); ++slot)
    {
        m_ReadyPhaseMethods[slot] = nullptr;
        GetPhaseNode(slot).ClearDirectCall();
    }
}

BehaviourListNode& MonoBehaviour::GetPhaseNode(int slot)
{
    static_assert(kScriptMethodUpdate == 0 && kScriptMethodLateUpdate == 1 && kScriptMethodFixedUpdate == 2,
                  "the update phases are the cache's first three slots");
    BehaviourListNode* const nodes[] = {&m_UpdateNode, &m_LateUpdateNode, &m_FixedUpdateNode};
    return *nodes[slot];
}

uint32_t MonoBehaviour::GetScriptCallCount() const
{
    return m_ScriptCallCount + m_UpdateNode.GetDirectCallCount() + m_FixedUpdateNode.GetDirectCallCount() +
           m_LateUpdateNode.GetDirectCallCount();
}

void MonoBehaviour::Unbind()
{
    ClearReadyPhaseMethods();
    if (GetCachedManagedObject() != nullptr)
        SetManagedWrapper(nullptr);
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoBehaviour::Bind(ScriptingClass* klass, Korlex::Object* instance)
{
    Unbind();
    if (klass == nullptr)
        return;
    MonoScript* script = GetScript();
    m_ScriptCache = AcquireMonoScriptCache(klass, script != nullptr ? script->GetExecutionOrder() : 0);
    m_ScriptCache->Retain();
    if (!IsValidScriptType(m_ScriptCache->scriptType))
    {
        if (IsInPlayMode())
            WarningStringObject(
                FormatScriptTypeError(m_ScriptCache->scriptType, GetScriptFullClassName().c_str()).c_str(),
                GetInstanceID());
        return;
    }
    // Loading reads script components on the loading thread, which then runs managed code.
    ManagedThreadAttachScope attach;
    Korlex::Object* bound = nullptr;
    if (instance != nullptr)
        bound = ConnectScriptingWrapper(instance, this);
    else
    {
        Korlex::Exception* exception = nullptr;
        bound = ScriptingObjectNewConnectAndInit(klass, this, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, GetInstanceID(), nullptr, true);
    }
    if (bound == nullptr && IsInPlayMode())
        WarningStringObject(FormatString("The script behaviour '%s' could not be instantiated!",
                                         GetScriptFullClassName().c_str())
                                .c_str(),
                            GetInstanceID());
}

bool MonoBehaviour::CallMethod(const ScriptingMethod* method)
{
    // The message methods take no arguments: the runtime's invocation directly, the exception logged
    // with this behaviour as its context.
    ++m_ScriptCallCount;
    Korlex::Exception* exception = nullptr;
    Korlex::InvokeMethod(method, GetInstance(), nullptr, &exception);
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, GetInstanceID(), nullptr, true);
    return false;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    const ScriptingMethod* method = ScriptingClassFindMethod(GetScriptClass(), name, 0, 0);
    if (method == nullptr || GetInstance() == nullptr)
        return false;
    CallMethod(method);
    return true;
}

void MonoBehaviour::CallAwake()
{
    m_DidAwake = true;
    const int id = GetInstanceID();
    if (const ScriptingMethod* internalAwake = GetMethod(kScriptMethodInternalAwake))
    {
        CallMethod(internalAwake);
        if (!StillAlive(id, this))
            return;
    }
    const ScriptingMethod* awake = GetMethod(kScriptMethodAwake);
    if (awake != nullptr && !CallMethod(awake) && StillAlive(id, this))
        SetEnabled(false);
}

void MonoBehaviour::EnsureStarted()
{
    if (m_DidStart)
        return;
    m_DidStart = true;
    const int id = GetInstanceID();
    // Main, then Start; either may be a coroutine.
    if (const ScriptingMethod* main = GetMethod(kScriptMethodCoroutineMain))
    {
        ++m_ScriptCallCount;
        StartCoroutineIfEnumerator(*this, CallMethodOrCoroutine(*this, main, nullptr), "Main");
        if (!StillAlive(id, this))
            return;
    }
    if (const ScriptingMethod* start = GetMethod(kScriptMethodCoroutineStart))
    {
        ++m_ScriptCallCount;
        StartCoroutineIfEnumerator(*this, CallMethodOrCoroutine(*this, start, nullptr), "Start");
    }
}

int MonoBehaviour::DelayedStart(Object* object, void*)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->IsInstanceAlive())
        behaviour->EnsureStarted();
    return 1;
}

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GetInstance() == nullptr)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    const bool active = IsActiveGameObject(*this);
    if (GetEnabled() && active)
    {
        // Joining the managers runs Awake and OnEnable.
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    const int id = GetInstanceID();
    const bool wasAwake = m_DidAwake;
    const bool scriptObject = GetScriptType() == kScriptCacheScriptableObject;
    if (!m_DidAwake && (active || scriptObject))
    {
        CallAwake();
        if (!StillAlive(id, this))
            return;
    }
    if (scriptObject && !wasAwake)
    {
        if (const ScriptingMethod* onEnable = GetMethod(kScriptMethodOnEnable))
        {
            CallMethod(onEnable);
            if (!StillAlive(id, this))
                return;
        }
    }
    Behaviour::AwakeFromLoad(mode);
}

void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr)
        return;
    const int id = GetInstanceID();
    if (HasStartMethod())
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CallDelayed(&DelayedStart, id, nullptr, nullptr, kDelayedStartMode, kDelayedStartDelay,
                                 0.0f);
    const int order = m_ScriptCache->executionOrder;
    if (GetMethod(kScriptMethodUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (!m_DidAwake)
    {
        CallAwake();
        if (!StillAlive(id, this) || !GetEnabled())
            return;
    }
    if (const ScriptingMethod* onEnable = GetMethod(kScriptMethodOnEnable))
    {
        if (IsActiveGameObject(*this))
            CallMethod(onEnable);
    }
}

void MonoBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    if (GetInstance() == nullptr)
        return;
    const int id = GetInstanceID();
    if (IsInstanceAlive() && m_DidAwake && !CallDisableMessages())
        return;
    if (StillAlive(id, this) && HasStartMethod())
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(id, &DelayedStart, nullptr, nullptr);
}

void MonoBehaviour::Deactivate(DeactivateOperation mode)
{
    StopAllCoroutines(*this);
    Behaviour::Deactivate(mode);
}

void MonoBehaviour::OnGameObjectDestroying()
{
    if (m_IsDestroying)
    {
        ErrorString(
            "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    const int id = GetInstanceID();
    WillUnloadScriptableObject();
    if (StillAlive(id, this))
        if (const ScriptingMethod* onDestroy = GetMethod(kScriptMethodOnDestroy))
            CallMethod(onDestroy);
}

void MonoBehaviour::WillUnloadScriptableObject()
{
    if (GetInstance() == nullptr || !m_DidAwake || GetScriptType() != kScriptCacheScriptableObject)
        return;
    CallDisableMessages();
}

bool MonoBehaviour::CallDisableMessages()
{
    const int id = GetInstanceID();
    if (const ScriptingMethod* onDisable = GetMethod(kScriptMethodOnDisable))
        CallMethod(onDisable);
    if (!StillAlive(id, this))
        return false;
    if (const ScriptingMethod* onDisableInternal = GetMethod(kScriptMethodOnDisableInternal))
        CallMethod(onDisableInternal);
    return StillAlive(id, this);
}

void MonoBehaviour::CleanupBeforeDelete()
{
    StopAllCoroutines(*this);
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    ClearReadyPhaseMethods();
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
    Behaviour::CleanupBeforeDelete();
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (GetInstance() == nullptr)
        return;
    if (!m_DidStart)
    {
        const int id = GetInstanceID();
        EnsureStarted();
        if (!StillAlive(id, this))
            return;
    }
    const ScriptingMethod* method = GetMethod(slot);
    if (method == nullptr)
        return;
    // Started (the start above may have unbound the script, which a null method shows), bound and with
    // the method: later calls take the steady state. Set before the call, which may delete this behaviour.
    if (m_DidStart && GetInstance() != nullptr && slot < static_cast<int>(std::size(m_ReadyPhaseMethods)))
    {
        m_ReadyPhaseMethods[slot] = method;
        GetPhaseNode(slot).SetDirectCall(GetInstance(), method, GetInstanceID());
    }
    if (IsActiveGameObject(*this))
        CallMethod(method);
}

// The steady state of a phase call, inline: the ready method (started, bound, the slot holds a method)
// and added. An added behaviour's game object is active (a game object that stops being active takes
// its behaviours out of their managers before anything else runs), so the added flag answers without
// reading the game object. Everything else (the first call's start, a behaviour called outside its
// manager) goes through CallUpdateMethod, which asks the same questions the long way. The call itself is
// the runtime's parameterless one: the same frame record and exception capture as any invocation.
template <int Slot> inline __attribute__((always_inline)) void MonoBehaviour::CallPhaseMethod()
{
    static_assert(Slot >= 0 && Slot < 3, "the update phases use the cache's first three slots");
    Korlex::Object* instance = GetInstance();
    const ScriptingMethod* method = m_ReadyPhaseMethods[Slot];
    if (__builtin_expect(method == nullptr || instance == nullptr || !IsAdded(), 0))
    {
        CallUpdateMethod(Slot);
        return;
    }
    ++m_ScriptCallCount;
    if (Korlex::Exception* exception = Korlex::InvokeParameterless(method, instance)) [[unlikely]]
        LogScriptingException(exception, GetInstanceID(), nullptr, true);
}

void MonoBehaviour::Update()
{
    CallPhaseMethod<kScriptMethodUpdate>();
}

void MonoBehaviour::FixedUpdate()
{
    CallPhaseMethod<kScriptMethodFixedUpdate>();
}

void MonoBehaviour::LateUpdate()
{
    CallPhaseMethod<kScriptMethodLateUpdate>();
}
