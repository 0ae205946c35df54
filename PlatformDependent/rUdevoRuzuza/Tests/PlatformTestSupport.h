#pragma once
// Test helpers of the platform layer: hooks installed for one test and put back afterwards.

// Installs a hook table for the object's life and restores the one before it.
template <class Hooks, void (*Set)(const Hooks&), const Hooks& (*Get)()> class ScopedHooks
{
  public:
    explicit ScopedHooks(const Hooks& hooks) : m_Saved(Get()) { Set(hooks); }
    ~ScopedHooks() { Set(m_Saved); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

  private:
    Hooks m_Saved;
};
