#pragma once
// The engine-side record that a managed engine class keeps behind its first field ("m_Ptr": RectOffset,
// AnimationCurve, Gradient): the slot, access that raises the managed error for a missing record, and the
// clean-up that frees it once (and at shutdown, for records whose objects were never finalised).
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// Records are registered while a managed object owns them: one that is still registered when the engine
// shuts down is freed then. Release answers whether the record was registered (then the caller frees it).
void RegisterScriptNativeRecord(void* record, void (*destroy)(void*));
bool ReleaseScriptNativeRecord(void* record);

// The record slot of a managed object of the class (the object must not be null).
template <class Native> Native*& ScriptNativeRecordSlot(Korlex::Object* managed, const Korlex::Class* klass)
{
    static const uint32_t offset = ScriptingClassGetField(klass, "m_Ptr")->offset;
    return *reinterpret_cast<Native**>(reinterpret_cast<char*>(managed) + offset);
}

// The record of self; a null object or record raises NullReferenceException "GetRef".
template <class Native> Native& ScriptNativeRecord(Korlex::Object* self, const Korlex::Class* klass)
{
    Native* record = self != nullptr ? ScriptNativeRecordSlot<Native>(self, klass) : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *record;
}

// A new record in the object's slot (a null object raises NullReferenceException).
template <class Native> Native& ScriptNativeRecordInit(Korlex::Object* self, const Korlex::Class* klass)
{
    CheckNullAndRaise(self);
    Native*& slot = ScriptNativeRecordSlot<Native>(self, klass);
    slot = new Native();
    RegisterScriptNativeRecord(slot, [](void* record) { delete static_cast<Native*>(record); });
    return *slot;
}

// Frees the record and clears the slot, so a second clean-up (a script's, then the finaliser's) frees
// nothing twice.
template <class Native> void ScriptNativeRecordCleanup(Korlex::Object* self, const Korlex::Class* klass)
{
    if (self == nullptr)
        return;
    Native*& slot = ScriptNativeRecordSlot<Native>(self, klass);
    if (slot != nullptr && ReleaseScriptNativeRecord(slot))
        delete slot;
    slot = nullptr;
}
