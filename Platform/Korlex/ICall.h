#pragma once
// The internal-call table: native bodies of managed methods, registered by name and found by the managed
// wrappers the first time they run.
//
// A body is registered under the method's short name ("VelmoEngine.Component::GetComponentFastPath");
// the wrappers ask with the full signature ("...::GetComponentFastPath(System.Type,System.IntPtr)"). A
// lookup tries the whole text, then the part before the first "(". Registering a name again replaces its
// body for every wrapper that has not resolved yet.
//
// The table accepts registrations at any time, not only at start-up: a wrapper whose body is missing does
// not remember the failure, raises System.MissingMethodException naming its signature on every call, and
// starts working once a body is registered under its name. A wrapper that has resolved keeps its body.
#include <atomic>
#include <cstddef>
#include <string_view>

namespace Korlex
{
using ICallFunction = void (*)();

void AddInternalCall(const char* name, ICallFunction body);
template <class Fn> void AddInternalCall(const char* name, Fn body)
{
    AddInternalCall(name, reinterpret_cast<ICallFunction>(body));
}

// The body for the signature (whole text, then the part before "("), or null.
ICallFunction LookupInternalCall(std::string_view signature);
// The same, raising System.MissingMethodException with the signature as its message when there is none.
ICallFunction ResolveInternalCallOrRaise(const char* signature);
size_t InternalCallCount();

// The lazy slot of one wrapper: after the first successful call one load, one test and one indirect call.
// Constant-initialised, so a function-local static slot needs no guard.
template <class Fn> class ICallSlot
{
  public:
    explicit constexpr ICallSlot(const char* signature)
        : m_Signature(signature)
    {
    }

    Fn Resolve()
    {
        Fn body = m_Body.load(std::memory_order_acquire);
        if (body != nullptr) [[likely]]
            return body;
        return ResolveSlow();
    }

    const char* GetSignature() const { return m_Signature; }

  private:
    Fn ResolveSlow()
    {
        // Two threads that resolve at once store the same body.
        Fn body = reinterpret_cast<Fn>(ResolveInternalCallOrRaise(m_Signature));
        m_Body.store(body, std::memory_order_release);
        return body;
    }

    const char* m_Signature;
    std::atomic<Fn> m_Body{nullptr};
};
} // namespace Korlex
