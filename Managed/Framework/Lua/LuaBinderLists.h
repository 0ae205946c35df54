#pragma once
// Binder lists: managed classes marked with BindingRegistryListAttribute (its Order sorts the lists)
// whose public static GetRegistrations returns an array of RegistrationCallback delegates, each bound to
// the registration function of one bound type. The host finds them by walking the runtime's classes.
//
// DefineBinderList fills a class record as such a list over plain registration functions; the binding
// generator emits one call per list.
#include <cstdint>
#include <span>
#include <vector>
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Array;
class Delegate;
} // namespace Korlex

namespace VelmoLua
{
using RegistrationFunction = void (*)(lua_State* L);

class BindingRegistryListAttribute : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    int32_t Order;
};

// The delegate class of one registration: void Invoke(IntPtr luaState).
Korlex::Class* RegistrationCallbackClass();

// Makes `klass` (a zeroed static record with name and namespace set) a binder list of that order over
// the functions (kept, not copied), and registers it in the image. Main thread, once per class.
void DefineBinderList(Korlex::Class* klass, Korlex::Image* image, int32_t order,
                      std::span<const RegistrationFunction> functions);

// The registration callbacks of every binder list of every image, lists by ascending Order, as an
// object array (null when there are none).
Korlex::Array* CollectBinders(const Korlex::Image* onlyImage = nullptr);
// Runs one callback on the state.
void RunBinder(Korlex::Delegate* binder, lua_State* L);
} // namespace VelmoLua
