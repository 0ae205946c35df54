#pragma once
// Calls of optional hooks: a null hook gives the fallback answer.

inline bool AskHook(bool (*hook)())
{
    return hook != nullptr && hook();
}

template <class Result, class... Args, class... Passed>
Result CallHookOr(Result fallback, Result (*hook)(Args...), Passed&&... args)
{
    return hook != nullptr ? hook(static_cast<Passed&&>(args)...) : fallback;
}
