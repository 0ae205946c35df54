#include "Runtime/Mono/ScriptingApi.h"
#include <cstring>
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/SystemType.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/StringFormat.h"

ScriptingImage* ScriptingGetCorlib()
{
    return Korlex::GetCorlibImage();
}

ScriptingImage* ScriptingClassGetImage(const ScriptingClass* klass)
{
    return klass->image;
}

const char* ScriptingClassGetAssemblyName(const ScriptingClass* klass)
{
    return klass->image != nullptr ? Korlex::GetImageFileName(klass->image) : "";
}

bool ScriptingThreadAttach()
{
    return Korlex::AttachCurrentThread();
}

void ScriptingThreadDetach()
{
    Korlex::DetachCurrentThread();
}

bool ScriptingThreadIsAttached()
{
    return Korlex::IsCurrentThreadAttached();
}

void ScriptingGCCollect()
{
    Korlex::Collect();
}

ScriptingClass* ScriptingClassFromName(const ScriptingImage* image, const char* nameSpace, const char* name)
{
    return image != nullptr ? Korlex::FindClass(image, nameSpace, name) : nullptr;
}

const char* ScriptingClassGetName(const ScriptingClass* klass)
{
    return klass->name;
}

const char* ScriptingClassGetNamespace(const ScriptingClass* klass)
{
    return klass->nameSpace != nullptr ? klass->nameSpace : "";
}

ScriptingClass* ScriptingClassGetParent(const ScriptingClass* klass)
{
    return klass->IsInterface() ? nullptr : klass->parent;
}

const ScriptingField* ScriptingClassGetField(const ScriptingClass* klass, const char* name)
{
    return Korlex::FindField(klass, name);
}

int ScriptingClassGetInstanceSize(const ScriptingClass* klass)
{
    return static_cast<int>(klass->instanceSize);
}

int ScriptingClassArrayElementSize(const ScriptingClass* klass)
{
    return Korlex::ArrayElementSize(klass);
}

bool ScriptingClassIsValueType(const ScriptingClass* klass)
{
    return klass->isValueType;
}

bool ScriptingClassIsAbstract(const ScriptingClass* klass)
{
    return klass->IsAbstract();
}

bool ScriptingClassIsSubclassOf(const ScriptingClass* klass, const ScriptingClass* other)
{
    return Korlex::IsSubclassOf(klass, other);
}

bool ScriptingClassHasParent(const ScriptingClass* klass, const ScriptingClass* other)
{
    return Korlex::HasParent(klass, other);
}

Korlex::Object* ScriptingClassGetSystemType(ScriptingClass* klass)
{
    return Korlex::GetSystemType(klass);
}

ScriptingClass* ScriptingClassFromSystemType(Korlex::Object* systemType)
{
    if (systemType == nullptr || !Korlex::IsInstanceOf(systemType, Korlex::Type::StaticClass()))
        return nullptr;
    return Korlex::ClassFromSystemType(static_cast<Korlex::Type*>(systemType));
}

ScriptingClass* ScriptingClassGetArrayClass(ScriptingClass* klass, int rank)
{
    return Korlex::ArrayClassOf(klass, static_cast<uint32_t>(rank));
}

const ScriptingMethod* ScriptingClassFindMethod(const ScriptingClass* klass, const char* name,
                                                int parameterCount, uint32_t searchFlags)
{
    return klass != nullptr ? Korlex::FindMethod(klass, name, parameterCount, searchFlags) : nullptr;
}

const char* ScriptingMethodGetName(const ScriptingMethod* method)
{
    return method->name;
}

int ScriptingMethodGetParameterCount(const ScriptingMethod* method)
{
    return method->ParameterCount();
}

bool ScriptingMethodIsInstance(const ScriptingMethod* method)
{
    return !method->IsStatic();
}

Korlex::Object* ScriptingObjectNew(ScriptingClass* klass)
{
    Korlex::Object* object = nullptr;
    Korlex::Exception* exception = Korlex::CatchManaged([&] { object = Korlex::NewObject(klass); });
    return exception == nullptr ? object : nullptr;
}

ScriptingClass* ScriptingObjectGetClass(const Korlex::Object* object)
{
    return object->GetClass();
}

void* ScriptingObjectUnbox(Korlex::Object* boxed)
{
    return reinterpret_cast<char*>(boxed) + Korlex::kObjectHeaderSize;
}

void ScriptingObjectInit(Korlex::Object* object, Korlex::Exception** exception)
{
    *exception = nullptr;
    const ScriptingMethod* ctor =
        Korlex::FindMethod(object->GetClass(), ".ctor", 0, Korlex::kMethodSearchInstanceOnly);
    if (ctor != nullptr)
        Korlex::InvokeMethod(ctor, object, nullptr, exception);
}

ScriptingString* ScriptingStringNew(const char* utf8)
{
    return Korlex::NewStringFromUtf8(utf8);
}

ScriptingString* ScriptingStringNewWithLength(const char* utf8, size_t byteCount)
{
    return Korlex::NewStringFromUtf8(utf8, byteCount);
}

int ScriptingStringGetLength(const ScriptingString* string)
{
    return string->GetLength();
}

const char16_t* ScriptingStringGetChars(const ScriptingString* string)
{
    return string->GetChars();
}

core::string ScriptingStringToCoreString(const ScriptingString* string)
{
    if (string == nullptr || string->GetLength() == 0)
        return core::string();
    const size_t units = static_cast<size_t>(string->GetLength());
    // At most 3 UTF-8 bytes per UTF-16 unit; 4 per unit leaves room as the conversion's contract asks.
    constexpr size_t kStackUnits = 500;
    if (units < kStackUnits)
    {
        char buffer[kStackUnits * 4];
        const size_t bytes = Korlex::Utf16ToUtf8(string->GetChars(), units, buffer);
        return core::string(buffer, bytes);
    }
    char* buffer = static_cast<char*>(VELMO_MALLOC(kMemTempAlloc, units * 4));
    const size_t bytes = Korlex::Utf16ToUtf8(string->GetChars(), units, buffer);
    core::string result(buffer, bytes);
    VELMO_FREE(kMemTempAlloc, buffer);
    return result;
}

ScriptingArray* ScriptingArrayNew(ScriptingClass* elementClass, int64_t length)
{
    return Korlex::NewArray(elementClass, length);
}

ScriptingArray* ScriptingArrayNewFromObjects(Korlex::Object* const* objects, int count,
                                             ScriptingClass* elementClass)
{
    ScriptingArray* array = Korlex::NewArray(elementClass, count);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetObject(array, i, objects[i]);
    return array;
}

int ScriptingArrayLength(const ScriptingArray* array)
{
    return array != nullptr ? array->GetLength() : 0;
}

void* ScriptingArrayElementAddress(ScriptingArray* array, int index, int elementSize)
{
    return array->ElementAddress(index, elementSize);
}

void ScriptingArraySetObject(ScriptingArray* array, int index, Korlex::Object* value)
{
    *static_cast<Korlex::Object**>(array->ElementAddress(index, sizeof(void*))) = value;
}

Korlex::Object* ScriptingArrayGetObject(ScriptingArray* array, int index)
{
    return *static_cast<Korlex::Object**>(array->ElementAddress(index, sizeof(void*)));
}

ScriptingClass* ScriptingClassLookup(const char* assembly, const char* nameSpace, const char* name)
{
    if (const MonoManager* manager = GetMonoManagerPtr())
        return manager->GetClass(assembly, nameSpace, name);
    const ScriptingImage* image = Korlex::FindImage(assembly);
    if (image == nullptr)
        return nullptr;
    if (std::strchr(name, '/') == nullptr)
        return Korlex::FindClass(image, nameSpace, name);
    return Korlex::FindClassByPath(image, nameSpace, name);
}

ScriptingClass* ScriptingClassLookupOrLog(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClass* klass = ScriptingClassLookup(assembly, nameSpace, name);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", assembly, nameSpace, name).c_str());
    return klass;
}

const ScriptingMethod* ScriptingMethodLookup(const char* assembly, const char* nameSpace,
                                             const char* className, const char* methodName)
{
    ScriptingClass* klass = ScriptingClassLookup(assembly, nameSpace, className);
    return klass != nullptr ? Korlex::FindMethod(klass, methodName, -1, 0) : nullptr;
}

const ScriptingMethod* ScriptingMethodLookupOrLog(const char* assembly, const char* nameSpace,
                                                  const char* className, const char* methodName)
{
    const ScriptingMethod* method = ScriptingMethodLookup(assembly, nameSpace, className, methodName);
    if (method == nullptr)
        ErrorString(
            FormatString("Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className)
                .c_str());
    return method;
}

ScriptingClass* ScriptingCorlibClassOrLog(const char* nameSpace, const char* name)
{
    ScriptingClass* klass = Korlex::FindClass(Korlex::GetCorlibImage(), nameSpace, name);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find corlib type %s.%s", nameSpace, name).c_str());
    return klass;
}

const ScriptingMethod* ScriptingCorlibMethodOrLog(const char* nameSpace, const char* className,
                                                  const char* methodName)
{
    ScriptingClass* klass = Korlex::FindClass(Korlex::GetCorlibImage(), nameSpace, className);
    const ScriptingMethod* method = klass != nullptr ? Korlex::FindMethod(klass, methodName, -1, 0) : nullptr;
    if (method == nullptr)
        ErrorString(FormatString("Unable to find method %s in corlib %s.%s", methodName, nameSpace, className)
                        .c_str());
    return method;
}

namespace
{
// Fixed capacity, as the engine's callback arrays; written on the main thread only.
constexpr int kModuleClassCacheCapacity = 65;
struct ModuleClassCacheList
{
    ModuleClassCacheFunction functions[kModuleClassCacheCapacity] = {};
    int count = 0;

    void AddOnce(ModuleClassCacheFunction function)
    {
        if (function == nullptr)
            return;
        for (int i = 0; i < count; ++i)
            if (functions[i] == function)
                return;
        if (count == kModuleClassCacheCapacity)
        {
            ErrorString("Too many module class caches registered");
            return;
        }
        functions[count++] = function;
    }

    void RunAll() const
    {
        for (int i = 0; i < count; ++i)
            functions[i]();
    }
};
ModuleClassCacheList gBuilders;
ModuleClassCacheList gCleanups;
} // namespace

void RegisterModuleClassCache(ModuleClassCacheFunction builder, ModuleClassCacheFunction cleanup)
{
    gBuilders.AddOnce(builder);
    gCleanups.AddOnce(cleanup);
}

void RunModuleClassCacheBuilders()
{
    gBuilders.RunAll();
}

void RunModuleClassCacheCleanups()
{
    gCleanups.RunAll();
}
