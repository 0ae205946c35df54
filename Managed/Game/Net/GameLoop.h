#pragma once
// The running game (state 8): starts the network client and the scripts' entry function, then every
// frame hands one native event to Lua, dispatches the network events and runs the scripts' per-frame
// function.
#include <string>
#include "Managed/Game/Startup/GameState.h"

namespace VelmoGame
{
class GameLoop : public GameState
{
  public:
    void Enter() override;
    void Update() override;
    void Exit() override;
    // A failed download is reported to the scripts' download-failure function.
    void OnFileDownloaded(const std::string& name, const std::string& url, bool success);
};
} // namespace VelmoGame
