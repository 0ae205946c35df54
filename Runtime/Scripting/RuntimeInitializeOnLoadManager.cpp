#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include <cstring>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingStaticMethodInvocation.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Load modes that run the methods: the first scene at start-up, and mode 4, which no caller of this
// player requests and which is treated the same.
constexpr int kOtherOnLoadMethodsLoadMode = 4;

bool LoadModeRunsOnLoadMethods(int loadMode)
{
    return loadMode == kLoadSceneFirstLevel || loadMode == kOtherOnLoadMethodsLoadMode;
}

bool IsIndexIn(int32_t index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

// The index of a name in the list, appended when new.
int32_t FindOrAddName(dynamic_array<core::string>& names, const char* name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (strcmp(names[i].c_str(), name) == 0)
            return static_cast<int32_t>(i);
    names.push_back(core::string(name, kMemManager));
    return static_cast<int32_t>(names.size() - 1);
}

const char kBeforeVelmoListName[] = "m_BeforeVelmoMethodExecutionOrders";
const char kAfterVelmoListName[] = "m_AfterVelmoMethodExecutionOrders";
const char kBeforeListName[] = "m_BeforeMethodExecutionOrders";
const char kAfterListName[] = "m_AfterMethodExecutionOrders";
} // namespace

template <class TransferFunction> void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsVelmoClass, "m_IsVelmoClass");
    transfer.Align();
}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

// Every field is padded to 4 bytes after it.
template <class TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeVelmoMethodExecutionOrders, kBeforeVelmoListName);
    transfer.Align();
    transfer.Transfer(m_AfterVelmoMethodExecutionOrders, kAfterVelmoListName);
    transfer.Align();
    transfer.Transfer(m_BeforeMethodExecutionOrders, kBeforeListName);
    transfer.Align();
    transfer.Transfer(m_AfterMethodExecutionOrders, kAfterListName);
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return ObjectDynamicCast<RuntimeInitializeOnLoadManager>(
        GameManagerTable::GetManagerIfExists(kManagerSlotRuntimeInitializeOnLoadManager));
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AssemblyNames(kMemManager), m_NamespaceNames(kMemManager),
      m_ClassInfos(kMemManager), m_ClassMethodInfos(kMemManager), m_BeforeVelmoMethodExecutionOrders(kMemManager),
      m_AfterVelmoMethodExecutionOrders(kMemManager), m_BeforeMethodExecutionOrders(kMemManager),
      m_AfterMethodExecutionOrders(kMemManager)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GlobalCallbacks::Get().beforeSceneAwake.Register(&OnSceneObjectsLoaded);
    GetSceneLoadFinishedListeners().Register(&OnSceneLoadFinished);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GlobalCallbacks::Get().beforeSceneAwake.Unregister(&OnSceneObjectsLoaded);
    GetSceneLoadFinishedListeners().Unregister(&OnSceneLoadFinished);
}

void RuntimeInitializeOnLoadManager::OnSceneObjectsLoaded(int, DeferredAwakeList*, int loadMode)
{
    if (!LoadModeRunsOnLoadMethods(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(true);
}

void RuntimeInitializeOnLoadManager::OnSceneLoadFinished(int, int loadMode)
{
    if (!LoadModeRunsOnLoadMethods(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(false);
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(bool before)
{
    if (before)
    {
        ExecuteMethods(m_BeforeVelmoMethodExecutionOrders, kBeforeVelmoListName);
        ExecuteMethods(m_BeforeMethodExecutionOrders, kBeforeListName);
    }
    else
    {
        ExecuteMethods(m_AfterVelmoMethodExecutionOrders, kAfterVelmoListName);
        ExecuteMethods(m_AfterMethodExecutionOrders, kAfterListName);
    }
}

bool RuntimeInitializeOnLoadManager::ResolveEntry(int position, int32_t methodIndex, const char* listName,
                                                  const ClassMethodInfo*& method, const ClassInfo*& classInfo) const
{
    if (!IsIndexIn(methodIndex, m_ClassMethodInfos.size()))
    {
        ErrorString(FormatStringTemp(kOnLoadMethodIndexOutOfRange, position, listName, methodIndex,
                                     static_cast<int>(m_ClassMethodInfos.size()))
                        .c_str());
        return false;
    }
    method = &m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!IsIndexIn(method->m_ClassIndex, m_ClassInfos.size()))
    {
        ErrorString(FormatStringTemp(kOnLoadClassIndexOutOfRange, method->m_MethodName.c_str(), method->m_ClassIndex,
                                     static_cast<int>(m_ClassInfos.size()))
                        .c_str());
        return false;
    }
    classInfo = &m_ClassInfos[static_cast<size_t>(method->m_ClassIndex)];
    if (!IsIndexIn(classInfo->m_AssemblyNameIndex, m_AssemblyNames.size()))
    {
        ErrorString(FormatStringTemp(kOnLoadAssemblyIndexOutOfRange, classInfo->m_ClassName.c_str(),
                                     classInfo->m_AssemblyNameIndex, static_cast<int>(m_AssemblyNames.size()))
                        .c_str());
        return false;
    }
    if (!IsIndexIn(classInfo->m_NamespaceIndex, m_NamespaceNames.size()))
    {
        ErrorString(FormatStringTemp(kOnLoadNamespaceIndexOutOfRange, classInfo->m_ClassName.c_str(),
                                     classInfo->m_NamespaceIndex, static_cast<int>(m_NamespaceNames.size()))
                        .c_str());
        return false;
    }
    return true;
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const IndexList& list, const char* listName)
{
    const IndexList order(list, kMemTempAlloc);
    for (size_t i = 0; i < order.size(); ++i)
    {
        const ClassMethodInfo* method = nullptr;
        const ClassInfo* classInfo = nullptr;
        if (!ResolveEntry(static_cast<int>(i), order[i], listName, method, classInfo))
            continue;
        // A missing class or method is skipped without a message.
        InvokeStaticScriptingMethod(m_AssemblyNames[static_cast<size_t>(classInfo->m_AssemblyNameIndex)].c_str(),
                                    m_NamespaceNames[static_cast<size_t>(classInfo->m_NamespaceIndex)].c_str(),
                                    classInfo->m_ClassName.c_str(), method->m_MethodName.c_str());
    }
}

int RuntimeInitializeOnLoadManager::AddMethod(const char* assemblyName, const char* namespaceName,
                                              const char* className, const char* methodName, bool velmoMethod,
                                              Phase phase, int orderNumber)
{
    const int32_t assemblyIndex = FindOrAddName(m_AssemblyNames, assemblyName);
    const int32_t namespaceIndex = FindOrAddName(m_NamespaceNames, namespaceName);
    int32_t classIndex = -1;
    for (size_t i = 0; i < m_ClassInfos.size() && classIndex < 0; ++i)
    {
        const ClassInfo& info = m_ClassInfos[i];
        if (info.m_AssemblyNameIndex == assemblyIndex && info.m_NamespaceIndex == namespaceIndex &&
            strcmp(info.m_ClassName.c_str(), className) == 0)
            classIndex = static_cast<int32_t>(i);
    }
    if (classIndex < 0)
    {
        ClassInfo info;
        info.m_AssemblyNameIndex = assemblyIndex;
        info.m_NamespaceIndex = namespaceIndex;
        info.m_ClassName = className;
        info.m_MethodIndex = static_cast<int32_t>(m_ClassMethodInfos.size());
        info.m_IsVelmoClass = velmoMethod;
        m_ClassInfos.push_back(std::move(info));
        classIndex = static_cast<int32_t>(m_ClassInfos.size() - 1);
    }
    ++m_ClassInfos[static_cast<size_t>(classIndex)].m_NumOfMethods;

    ClassMethodInfo method;
    method.m_ClassIndex = classIndex;
    method.m_MethodName = methodName;
    method.m_OrderNumber = orderNumber;
    m_ClassMethodInfos.push_back(std::move(method));
    const int32_t methodIndex = static_cast<int32_t>(m_ClassMethodInfos.size() - 1);

    IndexList& list = phase == kBeforeSceneLoad
                          ? (velmoMethod ? m_BeforeVelmoMethodExecutionOrders : m_BeforeMethodExecutionOrders)
                          : (velmoMethod ? m_AfterVelmoMethodExecutionOrders : m_AfterMethodExecutionOrders);
    list.push_back(methodIndex);
    return methodIndex;
}
