#pragma once
// The game's behaviour singletons: MonoSingleton<T>::Instance() answers the live behaviour of the managed
// behaviour class T: the one it answered before while that is alive, else one found among the loaded
// objects, else a new game object named after T carrying a new T (kept across scene loads). When it
// answers an instance for the first time it calls the instance's start-up method T::Init(). Once the
// application has begun to quit, the class-wide availability flag is off and Instance() answers null (a
// behaviour must not be made again while the scene is torn down). Main thread only.
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Object.h"

namespace VelmoGame
{
class MonoSingletonBase
{
  public:
    static bool Available();
    // Off when the application begins to quit; on again at launch.
    static void SetAvailable(bool available);

  protected:
    // The cached instance when alive, else the first loaded one of the class, else a new one; `isNew`
    // tells whether it differs from the cached one. Null when nothing could be made.
    static Korlex::Object* Resolve(Korlex::Class* klass, Korlex::StrongHandle& cached, bool& isNew);
};

template <class T> class MonoSingleton : public MonoSingletonBase
{
  public:
    static T* Instance()
    {
        if (!Available())
            return nullptr;
        bool isNew = false;
        auto* instance = static_cast<T*>(Resolve(T::StaticClass(), Cached(), isNew));
        if (instance != nullptr && isNew)
            instance->Init();
        return instance;
    }
    // Forgets the cached instance (tests; the behaviour itself is left alone).
    static void Forget() { Cached().Reset(); }

  private:
    static Korlex::StrongHandle& Cached()
    {
        static Korlex::StrongHandle handle;
        return handle;
    }
};
} // namespace VelmoGame
