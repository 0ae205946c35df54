#include "Runtime/Mono/ScriptMessages.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include <xxhash.h>
#include "Platform/Korlex/Boxing.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr uint32_t kNameHashSeed = 0x8f37154b;

struct MethodKey
{
    const ScriptingClass* klass;
    uint32_t nameHash;
    std::string name;

    bool operator==(const MethodKey& other) const
    {
        return klass == other.klass && nameHash == other.nameHash && name == other.name;
    }
};

// The map hashes the class and the name's hash (16 bytes); equal keys also have equal names.
struct MethodKeyHash
{
    size_t operator()(const MethodKey& key) const
    {
        uint64_t bytes[2] = {reinterpret_cast<uintptr_t>(key.klass), key.nameHash};
        return XXH32(bytes, sizeof(bytes), kNameHashSeed);
    }
};

std::unordered_map<MethodKey, const ScriptingMethod*, MethodKeyHash>& LookupCache()
{
    static std::unordered_map<MethodKey, const ScriptingMethod*, MethodKeyHash> cache;
    return cache;
}

bool IsPrimitiveNumber(const ScriptingClass* klass)
{
    return klass == &Korlex::gInt32Class || klass == &Korlex::gSingleClass || klass == &Korlex::gDoubleClass;
}

double NumberOf(Korlex::Object* boxed)
{
    const ScriptingClass* klass = boxed->GetClass();
    if (klass == &Korlex::gInt32Class)
        return Korlex::Unbox<int32_t>(boxed);
    if (klass == &Korlex::gSingleClass)
        return Korlex::Unbox<float>(boxed);
    return Korlex::Unbox<double>(boxed);
}

// The argument as the parameter's class: the same box, a converted box, or null when no conversion
// applies.
Korlex::Object* ConvertArgument(Korlex::Object* argument, ScriptingClass* parameter)
{
    if (argument == nullptr)
        return nullptr;
    ScriptingClass* given = argument->GetClass();
    if (given == parameter)
        return argument;
    if (parameter->isValueType)
    {
        if (!IsPrimitiveNumber(parameter) || !IsPrimitiveNumber(given))
            return nullptr;
        const double value = NumberOf(argument);
        if (parameter == &Korlex::gDoubleClass)
            return Korlex::Box<double>(value);
        if (parameter == &Korlex::gSingleClass)
            return Korlex::Box<float>(static_cast<float>(value));
        if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0)
            return nullptr;
        return Korlex::Box<int32_t>(static_cast<int32_t>(value));
    }
    return ScriptingClassIsSubclassOf(given, parameter) ? argument : nullptr;
}

void FailedCall(MonoBehaviour& behaviour, const ScriptingMethod* method, const char* detail, int line)
{
    const ScriptingClass* klass = behaviour.GetScriptClass();
    LogEngineMessage(FormatString("Failed to call function %s of class %s\n%s", method->name,
                                  klass != nullptr ? ScriptingClassGetName(klass) : "", detail)
                         .c_str(),
                     0, "", line, kLogModeError, behaviour.GetInstanceID());
}

int InvokeDelayedCallback(Object* object, void* userData)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(userData));
    return 1;
}

void FreeInvokeName(void* userData)
{
    std::free(userData);
}

bool SameName(void* callUserData, void* queryUserData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(queryUserData)) == 0;
}
} // namespace

uint32_t ScriptMethodNameHash(const char* name)
{
    return XXH32(name, std::strlen(name), kNameHashSeed);
}

const ScriptingMethod* FindMethodCached(ScriptingClass* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    MethodKey key{klass, ScriptMethodNameHash(name), name};
    auto found = LookupCache().find(key);
    if (found != LookupCache().end())
        return found->second;
    const ScriptingMethod* method =
        ScriptingClassFindMethod(klass, name, -1, Korlex::kMethodSearchInstanceOnly);
    LookupCache().emplace(std::move(key), method);
    return method;
}

void ClearScriptMethodLookupCache()
{
    LookupCache().clear();
}

size_t GetScriptMethodLookupCacheSize()
{
    return LookupCache().size();
}

Korlex::Object* CallMethodWithArgument(MonoBehaviour& behaviour, const ScriptingMethod* method,
                                       Korlex::Object* argument, Korlex::Exception** exception)
{
    *exception = nullptr;
    const int count = method->ParameterCount();
    ManagedMethodCall call(behaviour.GetInstance(), method);
    call.SetLogException(false);
    call.SetContextInstanceID(behaviour.GetInstanceID());
    if (count > 0 && argument == nullptr)
    {
        FailedCall(behaviour, method,
                   FormatString("Calling function %s with no parameters but the function requires %d.",
                                method->name, count)
                       .c_str(),
                   793);
        return nullptr;
    }
    if (count > 1)
    {
        FailedCall(behaviour, method,
                   FormatString("Calling function %s with 1 parameter but the function requires %d.",
                                method->name, count)
                       .c_str(),
                   799);
        return nullptr;
    }
    if (count == 1)
    {
        ScriptingClass* parameter = method->parameters[0].type;
        Korlex::Object* converted = ConvertArgument(argument, parameter);
        if (converted == nullptr)
        {
            // No conversion of ours applies: the managed reflection call decides.
            const ScriptingMethod* invokeMember =
                ScriptingMethodLookup("VelmoEngine.dll", "VelmoEngine", "SetupCoroutine", "InvokeMember");
            if (invokeMember == nullptr)
            {
                FailedCall(behaviour, method,
                           FormatString("The argument of class %s cannot be passed as %s.",
                                        ScriptingClassGetName(argument->GetClass()),
                                        ScriptingClassGetName(parameter))
                               .c_str(),
                           0);
                return nullptr;
            }
            ManagedMethodCall reflective(invokeMember);
            reflective.SetLogException(false);
            reflective.AddObject(behaviour.GetInstance());
            reflective.AddString(method->name);
            reflective.AddObject(argument);
            return reflective.Invoke(exception);
        }
        if (parameter->isValueType)
            call.AddStructPointer(Korlex::UnboxAddress(converted));
        else
            call.AddObject(converted);
    }
    return call.Invoke(exception);
}

Korlex::Object* CallMethodOrCoroutine(MonoBehaviour& behaviour, const ScriptingMethod* method,
                                      Korlex::Object* argument)
{
    Korlex::Exception* exception = nullptr;
    Korlex::Object* result = CallMethodWithArgument(behaviour, method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr, true);
        return nullptr;
    }
    return result;
}

bool ScriptingSendMessage(GameObject& gameObject, const char* name, Korlex::Object* argument)
{
    if (!gameObject.IsActiveInHierarchy())
        return false;
    if ((GetDisallowedOperationsMask() & kDisallowSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        auto* behaviour = ObjectDynamicCast<MonoBehaviour>(gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        const ScriptingMethod* method = FindMethodCached(behaviour->GetScriptClass(), name);
        if (method == nullptr)
            continue;
        CallMethodOrCoroutine(*behaviour, method, argument);
        received = true;
        if (!IsLiveObject(gameObjectID, &gameObject))
            return true;
    }
    return received;
}

bool ScriptingSendMessageUpwards(GameObject& gameObject, const char* name, Korlex::Object* argument)
{
    bool received = false;
    std::vector<int> chain;
    for (Transform* at = gameObject.QueryComponent<Transform>(); at != nullptr; at = at->GetParent())
        chain.push_back(at->GetGameObject().GetInstanceID());
    for (int id : chain)
        if (auto* live = ObjectDynamicCast<GameObject>(FindLiveObject(id)))
            received = ScriptingSendMessage(*live, name, argument) || received;
    return received;
}

bool ScriptingBroadcastMessage(GameObject& gameObject, const char* name, Korlex::Object* argument)
{
    const int id = gameObject.GetInstanceID();
    bool received = ScriptingSendMessage(gameObject, name, argument);
    if (!IsLiveObject(id, &gameObject))
        return received;
    std::vector<int> children;
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            children.push_back(transform->GetChild(i)->GetGameObject().GetInstanceID());
    for (int child : children)
        if (auto* live = ObjectDynamicCast<GameObject>(FindLiveObject(child)))
            received = ScriptingBroadcastMessage(*live, name, argument) || received;
    return received;
}

bool MonoBehaviourInvokeDelayed(MonoBehaviour& behaviour, const char* name, float delay, float rate)
{
    if (!(rate > 0.00001f) && rate != 0.0f)
        return false;
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr || name == nullptr)
        return true;
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return true;
    std::memcpy(copy, name, length + 1);
    manager->CallDelayed(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeInvokeName,
                         kDelayedCallFixedStep | kDelayedCallFrame, delay, rate);
    return true;
}

void MonoBehaviourCancelInvoke(MonoBehaviour& behaviour, const char* name)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, &SameName,
                                   const_cast<char*>(name != nullptr ? name : ""));
}

void MonoBehaviourCancelAllInvokes(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool MonoBehaviourIsInvoking(MonoBehaviour& behaviour, const char* name)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr &&
           manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, &SameName,
                                   const_cast<char*>(name != nullptr ? name : ""));
}

bool MonoBehaviourIsInvokingAny(MonoBehaviour& behaviour)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr &&
           manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}
