#pragma once
// The game's start-up states and the machine that walks them. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class GameState
{
  public:
    virtual ~GameState() = default;
    virtual void Enter() = 0;
    virtual void Update() = 0;
    virtual void Exit() = 0;
};

class GameStateMachine : public Singleton<GameStateMachine>
{
  public:
    // Replaces or adds; a null state may be registered (changing to it changes nothing).
    void Register(int32_t index, std::shared_ptr<GameState> state);
    // An index never registered raises an argument error naming it (the current state stays). A
    // registered null state: no change. Otherwise Exit of the current state, then Enter of the new one
    // (also when it is the current one).
    void ChangeState(int32_t index);
    void UpdateCurrent();
    GameState* Current() const { return m_Current.get(); }
    // The index the current state was entered under; -1 before the first change.
    int32_t CurrentIndex() const { return m_CurrentIndex; }
    GameState* Find(int32_t index) const;

  private:
    std::unordered_map<int32_t, std::shared_ptr<GameState>> m_States;
    std::shared_ptr<GameState> m_Current;
    int32_t m_CurrentIndex = -1;
};
} // namespace VelmoGame
