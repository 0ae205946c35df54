#pragma once
// Events that reach the game from native code and coroutines, handed to Lua one per frame: each is a
// name and text fields, delivered as (name, table of the fields) to the main table's event function.
// Main thread only.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Managed/Game/Startup/Singleton.h"

struct lua_State;

namespace VelmoGame
{
using EventFields = std::vector<std::pair<std::string, std::string>>;

class NativeEventQueue : public Singleton<NativeEventQueue>
{
  public:
    NativeEventQueue() = default;
    // Takes the platform's string (empty here) and the configured server value.
    void Init();
    const std::string& PlatformText() const { return m_PlatformText; }
    // nullopt before Init or when the configuration has no server value.
    const std::optional<std::string>& ServerValue() const { return m_ServerValue; }
    // With the platform string equal to the fixed value, the dictionary's value under the fixed key goes to
    // the native plugin's fixed command; otherwise nothing.
    void PostToNative(const EventFields& fields);
    void Enqueue(std::string name, std::optional<EventFields> fields = std::nullopt);
    // Every (key, value) of the table at `tableIndex`, both turned to text, queued under `name`. A value
    // there that is not a table, or two keys with the same text form, raise an argument error; nothing is
    // queued then.
    void EnqueueTable(lua_State* L, std::string name, int tableIndex);
    // The oldest event to the main table's event function; nothing when empty.
    void DispatchOne();
    size_t Size() const { return m_Events.size(); }

  private:
    std::deque<std::pair<std::string, std::optional<EventFields>>> m_Events;
    std::string m_PlatformText;
    std::optional<std::string> m_ServerValue;
};
} // namespace VelmoGame
