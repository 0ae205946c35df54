#pragma once
// The reflective half of the runtime interface layer: class contents, types, methods and fields, the
// class recognisers of managed-field serialization. In this runtime a type descriptor is its class
// record (ScriptingType): a primitive's type is the corlib class of that primitive, an array's type its
// array class.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingApi.h"

using ScriptingType = Korlex::Class;

ScriptingClass* ScriptingClassGetDeclaringClass(const ScriptingClass* klass);
void ScriptingClassGetNestedTypes(const ScriptingClass* klass, dynamic_array<ScriptingClass*>& result);
// The methods and fields the class itself declares, in declaration order.
void ScriptingClassGetMethods(const ScriptingClass* klass, dynamic_array<const ScriptingMethod*>& result);
void ScriptingClassGetFields(const ScriptingClass* klass, dynamic_array<const ScriptingField*>& result);
int ScriptingClassGetArrayElementSize(const ScriptingClass* arrayClass);
uint32_t ScriptingClassGetFlags(const ScriptingClass* klass);
bool ScriptingClassIsEnum(const ScriptingClass* klass);
// True for interfaces and for the classes of generic parameters.
bool ScriptingClassIsInterface(const ScriptingClass* klass);
bool ScriptingClassIsGeneric(const ScriptingClass* klass);
bool ScriptingClassIsGenericInstance(const ScriptingClass* klass);
bool ScriptingClassIsAssignableFrom(const ScriptingClass* klass, const ScriptingClass* other);
// The underlying type of an enum; null for any other class.
const ScriptingType* ScriptingClassGetEnumBaseType(const ScriptingClass* klass);
const ScriptingType* ScriptingClassGetType(const ScriptingClass* klass);

uint8_t ScriptingTypeGetKind(const ScriptingType* type);
ScriptingClass* ScriptingClassFromType(const ScriptingType* type);
// As ScriptingClassFromType, except that an array type gives its element class.
ScriptingClass* ScriptingClassFromTypeOrElement(const ScriptingType* type);
// The full type name, newly allocated; the caller frees it with ScriptingFree.
char* ScriptingTypeGetName(const ScriptingType* type);
void ScriptingFree(void* memory);

ScriptingClass* ScriptingMethodGetClass(const ScriptingMethod* method);
// Null when the index is not below the parameter count.
const ScriptingType* ScriptingMethodGetParameterType(const ScriptingMethod* method, int index);
// Null for void.
const ScriptingType* ScriptingMethodGetReturnType(const ScriptingMethod* method);
bool ScriptingMethodHasAttribute(const ScriptingMethod* method, const ScriptingClass* attributeClass);
// The override of a virtual method for the object's class; other methods come back unchanged.
const ScriptingMethod* ScriptingObjectGetVirtualMethod(const Korlex::Object* object,
                                                       const ScriptingMethod* method);
// The method search, repeated on each base class (the declared-only flag stops after the first).
const ScriptingMethod* ScriptingClassFindMethodInHierarchy(const ScriptingClass* klass, const char* name,
                                                           uint32_t searchFlags);
// The class and its bases, each alone, stopping before stopClass.
const ScriptingMethod* ScriptingClassFindMethodUpTo(const char* name, const ScriptingClass* klass,
                                                    const ScriptingClass* stopClass);
const ScriptingClass* ScriptingClassFirstNonGenericClass(const ScriptingClass* klass,
                                                         const ScriptingClass* stopClass);
// The raw invocation; the exception comes back in the slot.
Korlex::Object* ScriptingMethodInvoke(const ScriptingMethod* method, Korlex::Object* target,
                                      void* const* args, Korlex::Exception** exception);
// The converting invocation: value parameters arrive boxed (a null box is the value's zero), and the
// argument count must be the method's (System.Reflection.TargetParameterCountException otherwise,
// returned in the slot, as is System.ArgumentException for a box of another class).
Korlex::Object* ScriptingMethodInvokeConverting(const ScriptingMethod* method, Korlex::Object* target,
                                                void* const* args, int argumentCount,
                                                Korlex::Exception** exception);

const char* ScriptingFieldGetName(const ScriptingField* field);
uint16_t ScriptingFieldGetFlags(const ScriptingField* field);
ScriptingClass* ScriptingFieldGetParent(const ScriptingField* field);
uint32_t ScriptingFieldGetOffset(const ScriptingField* field);
const ScriptingType* ScriptingFieldGetType(const ScriptingField* field);
bool ScriptingFieldHasAttribute(const ScriptingField* field, const ScriptingClass* attributeClass);

// Managed-field serialization's recognisers.
bool ScriptingClassIsGenericList(const ScriptingClass* klass);
bool ScriptingClassIsGenericDictionary(const ScriptingClass* klass);
// The item array of a List`1: its first declared field at offset 16; null otherwise.
const ScriptingField* ScriptingGenericListItemsField(const ScriptingClass* klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'".
core::string FormatUnsupportedEnumTypeMessage(const ScriptingField* field);
