#pragma once
// Typed local settings with defaults over the player preferences: strings, integers and booleans (kept
// as the integers 1 and 0) under the caller's keys. The preferences live in one file of the persistent
// folder ("prefs.json"), read on first use and written after every change. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class LocalSettings : public Singleton<LocalSettings>
{
  public:
    void Init() {}
    void Shutdown() {}
    void SetString(const std::string& key, const std::string& value);
    std::string GetString(const std::string& key, const std::string& fallback);
    void SetInt(const std::string& key, int32_t value);
    // The default when the key is missing or holds a string.
    int32_t GetInt(const std::string& key, int32_t fallback);
    void SetBool(const std::string& key, bool value);
    bool GetBool(const std::string& key, bool fallback);
    bool HasKey(const std::string& key);
    // The store's file (tests).
    static std::string StorePath();

  private:
    friend class Singleton<LocalSettings>;
    LocalSettings() = default;
    void Load();
    void Save() const;
    // Values with their kind: "i:<integer>" or "s:<text>".
    std::unordered_map<std::string, std::string> m_Values;
    bool m_Loaded = false;
};
} // namespace VelmoGame
