#pragma once
// The engine's one door to the managed runtime: classes, methods, fields, objects, strings and arrays by
// thin functions over Korlex, with the engine's policy around them (null tolerance, nested-class paths,
// search through base classes, the lookup messages, stack buffers for string conversion).
//
// The engine's opaque handles are the runtime's own records: a class is a Korlex::Class*, a method a
// const Korlex::MethodInfo*, a field a const Korlex::FieldInfo*, an image a Korlex::Image*.
#include <cstddef>
#include <cstdint>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Object.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Containers/CoreString.h"

using ScriptingClass = Korlex::Class;
using ScriptingMethod = Korlex::MethodInfo;
using ScriptingField = Korlex::FieldInfo;
using ScriptingImage = Korlex::Image;
using ScriptingString = Korlex::String;
using ScriptingArray = Korlex::Array;

// Images and threads.
ScriptingImage* ScriptingGetCorlib();
ScriptingImage* ScriptingClassGetImage(const ScriptingClass* klass);
const char* ScriptingClassGetAssemblyName(const ScriptingClass* klass);
// Attaching is idempotent; the main thread is attached by the runtime's start.
bool ScriptingThreadAttach();
void ScriptingThreadDetach();
bool ScriptingThreadIsAttached();
void ScriptingGCCollect();
inline int ScriptingGCMaxGeneration()
{
    return 0;
}

// Classes.
ScriptingClass* ScriptingClassFromName(const ScriptingImage* image, const char* nameSpace, const char* name);
const char* ScriptingClassGetName(const ScriptingClass* klass);
const char* ScriptingClassGetNamespace(const ScriptingClass* klass);
ScriptingClass* ScriptingClassGetParent(const ScriptingClass* klass);
const ScriptingField* ScriptingClassGetField(const ScriptingClass* klass, const char* name);
int ScriptingClassGetInstanceSize(const ScriptingClass* klass);
int ScriptingClassArrayElementSize(const ScriptingClass* klass);
bool ScriptingClassIsValueType(const ScriptingClass* klass);
bool ScriptingClassIsAbstract(const ScriptingClass* klass);
bool ScriptingClassIsSubclassOf(const ScriptingClass* klass, const ScriptingClass* other);
bool ScriptingClassHasParent(const ScriptingClass* klass, const ScriptingClass* other);
Korlex::Object* ScriptingClassGetSystemType(ScriptingClass* klass);
ScriptingClass* ScriptingClassFromSystemType(Korlex::Object* systemType);
ScriptingClass* ScriptingClassGetArrayClass(ScriptingClass* klass, int rank);

// Methods. Search flags as Korlex::MethodSearchFlags; a parameter count of -1 accepts any.
const ScriptingMethod* ScriptingClassFindMethod(const ScriptingClass* klass, const char* name,
                                                int parameterCount, uint32_t searchFlags);
const char* ScriptingMethodGetName(const ScriptingMethod* method);
int ScriptingMethodGetParameterCount(const ScriptingMethod* method);
bool ScriptingMethodIsInstance(const ScriptingMethod* method);

// Objects. ScriptingObjectNew absorbs an exception of the class's initialisation and gives null.
Korlex::Object* ScriptingObjectNew(ScriptingClass* klass);
ScriptingClass* ScriptingObjectGetClass(const Korlex::Object* object);
void* ScriptingObjectUnbox(Korlex::Object* boxed);
// Runs the parameterless instance constructor; its exception comes back in *exception.
void ScriptingObjectInit(Korlex::Object* object, Korlex::Exception** exception);

// Strings.
ScriptingString* ScriptingStringNew(const char* utf8);
ScriptingString* ScriptingStringNewWithLength(const char* utf8, size_t byteCount);
int ScriptingStringGetLength(const ScriptingString* string);
const char16_t* ScriptingStringGetChars(const ScriptingString* string);
// Lenient UTF-8; null gives the empty string. Strings under 500 units need no heap for the conversion.
core::string ScriptingStringToCoreString(const ScriptingString* string);
inline core::string ScriptingStringToUTF8(const ScriptingString* string)
{
    return ScriptingStringToCoreString(string);
}

// Arrays.
ScriptingArray* ScriptingArrayNew(ScriptingClass* elementClass, int64_t length);
// A new array of the element class holding the references in order.
ScriptingArray* ScriptingArrayNewFromObjects(Korlex::Object* const* objects, int count,
                                             ScriptingClass* elementClass);
int ScriptingArrayLength(const ScriptingArray* array);
void* ScriptingArrayElementAddress(ScriptingArray* array, int index, int elementSize);
void ScriptingArraySetObject(ScriptingArray* array, int index, Korlex::Object* value);
Korlex::Object* ScriptingArrayGetObject(ScriptingArray* array, int index);
inline void ScriptingArraySetString(ScriptingArray* array, int index, ScriptingString* value)
{
    ScriptingArraySetObject(array, index, value);
}
inline ScriptingString* ScriptingArrayGetString(ScriptingArray* array, int index)
{
    return static_cast<ScriptingString*>(ScriptingArrayGetObject(array, index));
}

// Lookups by assembly file name; the name may be a path of nested classes joined by "/". The OrLog forms
// log "Unable to find ..." on failure and still give null.
ScriptingClass* ScriptingClassLookup(const char* assembly, const char* nameSpace, const char* name);
ScriptingClass* ScriptingClassLookupOrLog(const char* assembly, const char* nameSpace, const char* name);
const ScriptingMethod* ScriptingMethodLookup(const char* assembly, const char* nameSpace,
                                             const char* className, const char* methodName);
const ScriptingMethod* ScriptingMethodLookupOrLog(const char* assembly, const char* nameSpace,
                                                  const char* className, const char* methodName);
ScriptingClass* ScriptingCorlibClassOrLog(const char* nameSpace, const char* name);
const ScriptingMethod* ScriptingCorlibMethodOrLog(const char* nameSpace, const char* className,
                                                  const char* methodName);

// The module class caches' builders and cleanups: each function once, in registration order.
typedef void (*ModuleClassCacheFunction)();
void RegisterModuleClassCache(ModuleClassCacheFunction builder, ModuleClassCacheFunction cleanup);
void RunModuleClassCacheBuilders();
void RunModuleClassCacheCleanups();
