#include "Managed/Framework/Lua/LuaBinderLists.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"

namespace VelmoLua
{
namespace
{
Korlex::Class gAttributeClass{.name = "BindingRegistryListAttribute",
                              .nameSpace = "VelmoFramework.Lua",
                              .parent = &Korlex::gAttributeClass,
                              .flags = Korlex::kTypeSealed,
                              .instanceSize = sizeof(BindingRegistryListAttribute),
                              .construct = &Korlex::ConstructAs<BindingRegistryListAttribute>};
const Korlex::ParameterInfo kCallbackParameters[] = {{.name = "luaState", .type = &Korlex::gIntPtrClass}};
Korlex::Class gCallbackClass{.name = "RegistrationCallback",
                             .nameSpace = "VelmoFramework.Lua",
                             .parent = &Korlex::gMulticastDelegateClass,
                             .flags = Korlex::kTypeSealed,
                             .instanceSize = sizeof(Korlex::Delegate)};
const Korlex::MethodInfo kCallbackMethods[] = {
    {.name = "Invoke", .declaringClass = &gCallbackClass, .parameters = kCallbackParameters}};

// Per list: its order, its functions, the method records of its entries and the delegates once made.
struct BinderListData
{
    int32_t order = 0;
    std::span<const RegistrationFunction> functions;
    std::unique_ptr<Korlex::MethodInfo[]> entryMethods;
    Korlex::MethodInfo getRegistrations{};
    Korlex::AttributeInfo attribute{};
    Korlex::StrongHandle delegates; // object[] of RegistrationCallback, filled on first use
};

std::unordered_map<const Korlex::Class*, std::unique_ptr<BinderListData>>& Lists()
{
    static std::unordered_map<const Korlex::Class*, std::unique_ptr<BinderListData>> lists;
    return lists;
}
std::unordered_map<const Korlex::MethodInfo*, RegistrationFunction>& EntryFunctions()
{
    static std::unordered_map<const Korlex::MethodInfo*, RegistrationFunction> functions;
    return functions;
}
std::unordered_map<const Korlex::Class*, int32_t>& Orders()
{
    static std::unordered_map<const Korlex::Class*, int32_t> orders;
    return orders;
}

Korlex::Object* InvokeEntry(const Korlex::MethodInfo* method, Korlex::Object*, void* const* args)
{
    EntryFunctions().at(method)(*static_cast<lua_State**>(args[0]));
    return nullptr;
}

// GetRegistrations: a new array holding the list's callbacks, made once per process.
Korlex::Object* InvokeGetRegistrations(const Korlex::MethodInfo* method, Korlex::Object*, void* const*)
{
    BinderListData& list = *Lists().at(method->declaringClass);
    const int32_t count = static_cast<int32_t>(list.functions.size());
    if (list.delegates.Get() == nullptr)
    {
        Korlex::Array* made = Korlex::NewArray(&gCallbackClass, count);
        for (int32_t i = 0; i < count; ++i)
            made->Data<Korlex::Object*>()[i] = Korlex::CreateDelegate(&gCallbackClass, nullptr, &list.entryMethods[i]);
        list.delegates.Reset(made);
    }
    auto* cached = static_cast<Korlex::Array*>(list.delegates.Get());
    Korlex::Array* result = Korlex::NewArray(&gCallbackClass, count);
    std::memcpy(result->Data<Korlex::Object*>(), cached->Data<Korlex::Object*>(), sizeof(Korlex::Object*) * count);
    return result;
}

Korlex::Object* MakeAttribute(const Korlex::Class* listClass)
{
    auto* attribute = Korlex::New<BindingRegistryListAttribute>();
    attribute->Order = Orders().at(listClass);
    return attribute;
}

// Attribute factories take no arguments: one per list class, found through the class being defined.
const Korlex::Class* gDefining = nullptr;
Korlex::Object* MakeDefiningAttribute()
{
    return MakeAttribute(gDefining);
}

const BindingRegistryListAttribute* ListAttributeOf(const Korlex::Class* klass)
{
    for (const Korlex::AttributeInfo& info : klass->attributes)
        if (info.klass == &gAttributeClass)
        {
            auto found = Orders().find(klass);
            if (found == Orders().end())
                return nullptr;
            gDefining = klass;
            return static_cast<BindingRegistryListAttribute*>(info.make());
        }
    return nullptr;
}
} // namespace

Korlex::Class* BindingRegistryListAttribute::StaticClass()
{
    return &gAttributeClass;
}

Korlex::Class* RegistrationCallbackClass()
{
    if (gCallbackClass.methods.empty())
        gCallbackClass.methods = kCallbackMethods;
    return &gCallbackClass;
}

void DefineBinderList(Korlex::Class* klass, Korlex::Image* image, int32_t order,
                      std::span<const RegistrationFunction> functions)
{
    RegistrationCallbackClass();
    auto list = std::make_unique<BinderListData>();
    list->order = order;
    list->functions = functions;
    list->entryMethods = std::make_unique<Korlex::MethodInfo[]>(functions.size());
    for (size_t i = 0; i < functions.size(); ++i)
    {
        Korlex::MethodInfo& entry = list->entryMethods[i];
        entry.name = "RegisterBindingClass";
        entry.declaringClass = klass;
        entry.flags = Korlex::kMethodStatic;
        entry.parameters = kCallbackParameters;
        entry.invoker = &InvokeEntry;
        EntryFunctions()[&entry] = functions[i];
    }
    list->getRegistrations = {.name = "GetRegistrations",
                              .declaringClass = klass,
                              .flags = Korlex::kMethodPublic | Korlex::kMethodStatic,
                              .returnType = Korlex::ArrayClassOf(&gCallbackClass),
                              .invoker = &InvokeGetRegistrations};
    list->attribute = {.klass = &gAttributeClass, .make = &MakeDefiningAttribute};
    klass->parent = klass->parent != nullptr ? klass->parent : &Korlex::gObjectClass;
    klass->flags |= Korlex::kTypeAbstract | Korlex::kTypeSealed;
    klass->methods = std::span<const Korlex::MethodInfo>(&list->getRegistrations, 1);
    klass->attributes = std::span<const Korlex::AttributeInfo>(&list->attribute, 1);
    Orders()[klass] = order;
    Lists()[klass] = std::move(list);
    if (image != nullptr)
        Korlex::RegisterClass(image, klass);
}

Korlex::Array* CollectBinders(const Korlex::Image* onlyImage)
{
    struct Found
    {
        Korlex::Class* klass;
        int32_t order;
    };
    std::vector<Found> lists;
    Korlex::ForEachClass([&](Korlex::Class* klass) {
        if (onlyImage != nullptr && klass->image != onlyImage)
            return;
        if (const BindingRegistryListAttribute* attribute = ListAttributeOf(klass))
            lists.push_back({klass, attribute->Order});
    });
    std::stable_sort(lists.begin(), lists.end(), [](const Found& a, const Found& b) { return a.order < b.order; });
    Korlex::Array* binders = nullptr;
    for (const Found& found : lists)
    {
        const Korlex::MethodInfo* method =
            Korlex::FindMethod(found.klass, "GetRegistrations", 0, Korlex::kMethodSearchStaticOnly);
        if (method == nullptr)
            Korlex::RaiseNullReference();
        Korlex::Object* result = method->invoker(method, nullptr, nullptr);
        if (result == nullptr || result->GetClass() != Korlex::ArrayClassOf(&gCallbackClass))
            Korlex::RaiseInvalidCast(result != nullptr ? result->GetClass() : &Korlex::gObjectClass,
                                     Korlex::ArrayClassOf(&gCallbackClass));
        auto* part = static_cast<Korlex::Array*>(result);
        const int32_t before = binders != nullptr ? binders->GetLength() : 0;
        Korlex::Array* joined = Korlex::NewArray(&Korlex::gObjectClass, before + part->GetLength());
        if (before > 0)
            std::memcpy(joined->Data<Korlex::Object*>(), binders->Data<Korlex::Object*>(), sizeof(Korlex::Object*) * before);
        std::memcpy(joined->Data<Korlex::Object*>() + before, part->Data<Korlex::Object*>(),
                    sizeof(Korlex::Object*) * part->GetLength());
        binders = joined;
    }
    return binders;
}

void RunBinder(Korlex::Delegate* binder, lua_State* L)
{
    void* args[] = {&L};
    Korlex::InvokeDelegate(binder, args);
}
} // namespace VelmoLua
