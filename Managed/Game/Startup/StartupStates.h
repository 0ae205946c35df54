#pragma once
// The start-up states this build runs: state 0 (until the loading screen and the update states exist it
// goes straight on to state 7) and state 7, which waits for the Lua host, loads the main scripts and runs
// their preload before the game loop. The update states 1 to 6 are registered as empty states.
#include <cstdint>
#include "Managed/Game/Startup/GameState.h"

namespace VelmoGame
{
class StartupState : public GameState
{
  public:
    void Enter() override {}
    void Update() override;
    void Exit() override {}
};

// A state with nothing to do yet (the update states of a later build).
class PendingState : public GameState
{
  public:
    void Enter() override {}
    void Update() override {}
    void Exit() override {}
};

class EnterGameState : public GameState
{
  public:
    void Enter() override;
    void Update() override;
    void Exit() override {}
    int32_t Step() const { return m_Step; }
    float Progress() const { return m_Progress; }

  private:
    int32_t m_Step = 0;
    int32_t m_Total = 0;
    float m_Progress = 0.0f;
};
} // namespace VelmoGame
