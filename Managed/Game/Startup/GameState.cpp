#include "Managed/Game/Startup/GameState.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"

namespace VelmoGame
{
void GameStateMachine::Register(int32_t index, std::shared_ptr<GameState> state)
{
    m_States[index] = std::move(state);
}

void GameStateMachine::ChangeState(int32_t index)
{
    const auto found = m_States.find(index);
    if (found == m_States.end())
        Korlex::RaiseExceptionFormatted(&Korlex::gArgumentExceptionClass,
                                        "The given key was not present in the dictionary: state %d", index);
    std::shared_ptr<GameState> next = found->second;
    if (next == nullptr)
        return;
    // Kept alive through Exit and Enter even if either registers another state under this index.
    std::shared_ptr<GameState> previous = m_Current;
    if (previous != nullptr)
        previous->Exit();
    m_Current = next;
    m_CurrentIndex = index;
    next->Enter();
}

void GameStateMachine::UpdateCurrent()
{
    if (std::shared_ptr<GameState> current = m_Current)
        current->Update();
}

GameState* GameStateMachine::Find(int32_t index) const
{
    const auto found = m_States.find(index);
    return found != m_States.end() ? found->second.get() : nullptr;
}
} // namespace VelmoGame
