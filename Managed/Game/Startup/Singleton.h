#pragma once
// The game's lazy singletons: a plain service made on first access and alive until the process ends (or
// until it is reset). An instance still alive at exit is not destroyed: its members may hold managed
// handles, and the managed runtime is gone by then.

namespace VelmoGame
{
template <class T> class Singleton
{
  public:
    static T& Instance()
    {
        T*& slot = Slot();
        if (slot == nullptr)
            slot = new T();
        return *slot;
    }
    static bool Exists() { return Slot() != nullptr; }
    // Destroys the instance; the next access makes a new one (tests, shutdown).
    static void ResetInstance()
    {
        T* instance = Slot();
        Slot() = nullptr;
        delete instance;
    }

  protected:
    Singleton() = default;

  private:
    static T*& Slot()
    {
        static T* slot = nullptr;
        return slot;
    }
};
} // namespace VelmoGame
