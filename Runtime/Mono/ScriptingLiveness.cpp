#include "Runtime/Mono/ScriptingLiveness.h"
#include <unordered_set>
#include <vector>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"

struct ScriptingLivenessState
{
    Korlex::Class* filter = nullptr;
    int maxObjectCount = 0;
    ScriptingLivenessCallback callback = nullptr;
    void* userData = nullptr;
    ScriptingWorldFunction startWorld = nullptr;
    // The world is stopped while the walk runs, so plain containers may hold the objects met.
    std::unordered_set<const Korlex::Object*> visited;
    std::vector<Korlex::Object*> pending;
    std::vector<Korlex::Object*> batch;
};

namespace
{
bool IsReferenceType(const Korlex::Class* type)
{
    return type != nullptr && !type->isValueType;
}

void Flush(ScriptingLivenessState& state)
{
    if (!state.batch.empty() && state.callback != nullptr)
        state.callback(state.batch.data(), static_cast<int>(state.batch.size()), state.userData);
    state.batch.clear();
}

void Reach(ScriptingLivenessState& state, Korlex::Object* object)
{
    if (object == nullptr || !state.visited.insert(object).second)
        return;
    state.pending.push_back(object);
    if (state.filter == nullptr || Korlex::IsInstanceOf(object, state.filter))
    {
        state.batch.push_back(object);
        if (static_cast<int>(state.batch.size()) >= state.maxObjectCount)
            Flush(state);
    }
}

void ScanValue(ScriptingLivenessState& state, const Korlex::Class* valueClass, const char* data);

// The fields of an instance of klass (and its bases) laid out from `base`, whose header the offsets count.
void ScanFields(ScriptingLivenessState& state, const Korlex::Class* klass, const char* base)
{
    for (const Korlex::Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Korlex::FieldInfo& field : c->fields)
        {
            if (field.IsStatic())
                continue;
            if (IsReferenceType(field.type))
                Reach(state, *reinterpret_cast<Korlex::Object* const*>(base + field.offset));
            else if (field.type != nullptr && field.type->isValueType && field.type->containsReferences)
                ScanValue(state, field.type, base + field.offset);
        }
    }
}

// A value of a value type whose data starts at `data` (field offsets count the 16-byte box header).
void ScanValue(ScriptingLivenessState& state, const Korlex::Class* valueClass, const char* data)
{
    ScanFields(state, valueClass, data - Korlex::kObjectHeaderSize);
}

void ScanObject(ScriptingLivenessState& state, Korlex::Object* object)
{
    const Korlex::Class* klass = object->GetClass();
    if (klass->IsArray())
    {
        auto* array = static_cast<Korlex::Array*>(object);
        const Korlex::Class* element = klass->elementClass;
        const int count = array->GetLength();
        const int size = array->GetElementSize();
        for (int i = 0; i < count; ++i)
        {
            const char* slot = static_cast<const char*>(array->ElementAddress(i, size));
            if (IsReferenceType(element))
                Reach(state, *reinterpret_cast<Korlex::Object* const*>(slot));
            else if (element != nullptr && element->containsReferences)
                ScanValue(state, element, slot);
        }
        return;
    }
    ScanFields(state, klass, reinterpret_cast<const char*>(object));
}

void Drain(ScriptingLivenessState& state)
{
    while (!state.pending.empty())
    {
        Korlex::Object* object = state.pending.back();
        state.pending.pop_back();
        ScanObject(state, object);
    }
}
} // namespace

ScriptingLivenessState* ScriptingLivenessBegin(Korlex::Class* filterClass, int maxObjectCount,
                                               ScriptingLivenessCallback callback, void* userData,
                                               ScriptingWorldFunction stopWorld,
                                               ScriptingWorldFunction startWorld)
{
    if (stopWorld != nullptr)
        stopWorld();
    auto* state = new ScriptingLivenessState();
    state->filter = filterClass;
    state->maxObjectCount = maxObjectCount > 0 ? maxObjectCount : 1;
    state->callback = callback;
    state->userData = userData;
    state->startWorld = startWorld;
    return state;
}

void ScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    Korlex::ForEachClass(
        [state](Korlex::Class* klass)
        {
            if (!Korlex::IsClassInitialized(klass))
                return;
            for (const Korlex::FieldInfo& field : klass->fields)
            {
                if (!field.IsStatic() || field.staticAddress == nullptr)
                    continue;
                if (IsReferenceType(field.type))
                    Reach(*state, *static_cast<Korlex::Object* const*>(field.staticAddress));
                else if (field.type != nullptr && field.type->isValueType && field.type->containsReferences)
                    ScanValue(*state, field.type, static_cast<const char*>(field.staticAddress));
            }
        });
    Drain(*state);
}

void ScriptingLivenessFromRoot(Korlex::Object* root, ScriptingLivenessState* state)
{
    Reach(*state, root);
    Drain(*state);
}

void ScriptingLivenessEnd(ScriptingLivenessState* state)
{
    Flush(*state);
    if (state->startWorld != nullptr)
        state->startWorld();
    delete state;
}
