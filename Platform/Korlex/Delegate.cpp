#include "Platform/Korlex/Delegate.h"
#include <vector>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"

namespace Korlex
{
namespace
{
bool SameSingle(const Delegate* a, const Delegate* b)
{
    return a->GetTarget() == b->GetTarget() && a->GetMethod() == b->GetMethod();
}

void CheckSameClass(const Delegate* a, const Delegate* b)
{
    if (a->GetClass() != b->GetClass())
        RaiseException(&gArgumentExceptionClass, "Delegates must be of the same type.");
}

// The entries of a delegate's list. Kept on the caller's stack while in use: the vector's own memory is
// not scanned, but every entry is also held by the delegates being combined.
std::vector<Delegate*> Entries(const Delegate* d)
{
    std::vector<Delegate*> entries;
    int32_t count = GetInvocationCount(d);
    entries.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        entries.push_back(GetInvocationEntry(d, i));
    return entries;
}
} // namespace

Delegate* MakeCombined(Class* delegateClass, Delegate* const* items, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return items[0];
    Array* list = NewArray(delegateClass, count);
    for (int32_t i = 0; i < count; ++i)
        list->Data<Delegate*>()[i] = items[i];
    Delegate* combined = static_cast<Delegate*>(NewObject(delegateClass));
    combined->m_Target = items[count - 1]->GetTarget();
    combined->m_Method = items[count - 1]->GetMethod();
    combined->m_InvocationList = list;
    return combined;
}

Class* Delegate::StaticClass()
{
    return &gDelegateClass;
}

Delegate* CreateDelegate(Class* delegateClass, Object* target, const MethodInfo* method)
{
    if (method == nullptr)
        RaiseArgumentNull("method");
    if (!method->IsStatic() && target == nullptr)
        RaiseException(&gArgumentExceptionClass, "Delegate to an instance method cannot have null 'this'.");
    Delegate* d = static_cast<Delegate*>(NewObject(delegateClass));
    d->m_Target = method->IsStatic() ? nullptr : target;
    d->m_Method = method;
    return d;
}

int32_t GetInvocationCount(const Delegate* d)
{
    if (d == nullptr)
        return 0;
    return d->GetInvocationList() != nullptr ? d->GetInvocationList()->GetLength() : 1;
}

Delegate* GetInvocationEntry(const Delegate* d, int32_t index)
{
    Array* list = d->GetInvocationList();
    if (list == nullptr)
        return const_cast<Delegate*>(d);
    return list->Data<Delegate*>()[index];
}

Delegate* Combine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    CheckSameClass(a, b);
    std::vector<Delegate*> entries = Entries(a);
    std::vector<Delegate*> tail = Entries(b);
    entries.insert(entries.end(), tail.begin(), tail.end());
    return MakeCombined(a->GetClass(), entries.data(), static_cast<int32_t>(entries.size()));
}

Delegate* Remove(Delegate* source, Delegate* value)
{
    if (source == nullptr)
        return nullptr;
    if (value == nullptr)
        return source;
    CheckSameClass(source, value);
    std::vector<Delegate*> entries = Entries(source);
    std::vector<Delegate*> removed = Entries(value);
    if (removed.size() > entries.size())
        return source;
    for (size_t start = entries.size() - removed.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t k = 0; match && k < removed.size(); ++k)
            match = SameSingle(entries[start + k], removed[k]);
        if (!match)
            continue;
        entries.erase(entries.begin() + static_cast<ptrdiff_t>(start),
                      entries.begin() + static_cast<ptrdiff_t>(start + removed.size()));
        return MakeCombined(source->GetClass(), entries.data(), static_cast<int32_t>(entries.size()));
    }
    return source;
}

bool DelegateEquals(const Delegate* a, const Delegate* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetClass() != b->GetClass())
        return false;
    int32_t count = GetInvocationCount(a);
    if (count != GetInvocationCount(b))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!SameSingle(GetInvocationEntry(a, i), GetInvocationEntry(b, i)))
            return false;
    }
    return true;
}

Object* InvokeDelegate(Delegate* d, void* const* args)
{
    if (d == nullptr)
        RaiseNullReference();
    Object* result = nullptr;
    int32_t count = GetInvocationCount(d);
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* entry = GetInvocationEntry(d, i);
        const MethodInfo* method = entry->GetMethod();
        if (method->invoker == nullptr)
            RaiseMissingMethod(FormatMethodSignature(method).c_str());
        ManagedFrameScope frame(method);
        result = method->invoker(method, entry->GetTarget(), args);
    }
    return result;
}
} // namespace Korlex
