#pragma once
// The shared table of commonly used corlib classes and methods, filled once per assembly load so that
// hot paths never look classes up by name. Slot order is fixed (kCommonManagedClassSlots).
#include "Runtime/Mono/ScriptingApi.h"

struct CommonManagedClasses
{
    ScriptingImage* velmoEngineImage; // the image of VelmoEngine.Object
    ScriptingClass* system_Enum;
    ScriptingClass* iEnumerator;
    ScriptingClass* system_Object;
    ScriptingClass* system_Type;
    ScriptingClass* system_ValueType;
    ScriptingClass* system_Attribute;
    ScriptingClass* fixedBufferAttribute;
    ScriptingClass* intPtr;
    ScriptingClass* uInt16;
    ScriptingClass* uInt32;
    ScriptingClass* uInt64;
    ScriptingClass* int16;
    ScriptingClass* int32;
    ScriptingClass* int64;
    ScriptingClass* boolean;
    ScriptingClass* multicastDelegate;
    ScriptingClass* attributeUsageAttribute;
    ScriptingClass* hashtable;
    ScriptingClass* arrayList;
    ScriptingClass* dateTime;
    ScriptingClass* iDictionary;
    ScriptingClass* iList;
    ScriptingClass* sByte;
    ScriptingClass* byte;
    ScriptingClass* character;
    ScriptingClass* string;
    ScriptingClass* single;
    ScriptingClass* floatSingleArray;
    ScriptingClass* floatDouble;
    const ScriptingMethod* iEnumerator_MoveNext;
    const ScriptingMethod* iEnumerator_Current;
    const ScriptingMethod* iDisposable_Dispose;
};
inline constexpr int kCommonManagedClassSlots = 33;
static_assert(sizeof(CommonManagedClasses) == kCommonManagedClassSlots * sizeof(void*),
              "one pointer-sized slot per common class or method");

// The table every subsystem shares.
CommonManagedClasses& GetCommonManagedClasses();
// Runs every module class cache builder, then fills the slots; a missing corlib class or method leaves
// its slot null and logs "Unable to find corlib type %s.%s" (or the method's text); the others are filled.
void SetupCommonManagedClasses(CommonManagedClasses& table);
// Runs every module class cache cleanup, then zeroes the slots.
void ClearCommonManagedClasses(CommonManagedClasses& table);
