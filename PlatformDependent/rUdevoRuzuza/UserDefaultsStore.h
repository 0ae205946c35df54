#pragma once
// The application's persistent typed key-value store (what the platform's user defaults are on other
// systems): the player preferences and other components keep their settings in it. Values live in
// memory; Sync writes them to the store file, atomically (a temporary file renamed over the old one),
// so a crash during the write leaves the previous file whole. A file that cannot be read as a store is
// reported, kept aside as "<file>.damaged", and the store starts empty; a file that cannot even be read
// (no permission) is never written over. Thread-safe.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsFormat.h"

class UserDefaultsStore
{
  public:
    UserDefaultsStore() = default;
    UserDefaultsStore(const UserDefaultsStore&) = delete;
    UserDefaultsStore& operator=(const UserDefaultsStore&) = delete;

    // Points the store at its file and loads it (a missing file is an empty store). Unsynced values of
    // the previous file are dropped.
    void Open(std::string_view path);
    const std::string& GetPath() const { return m_Path; }

    // Keys are taken as they are; the value's flags say who owns the entry. False (logged) when the key
    // or value cannot be stored (IsStorableUserDefault).
    bool Set(std::string_view key, const UserDefaultsValue& value);
    bool Find(std::string_view key, UserDefaultsValue& value) const;
    bool Has(std::string_view key) const;
    void Remove(std::string_view key);
    // Removes every entry that has all the flags (0: every entry).
    void RemoveAllWithFlags(uint8_t flags);
    std::vector<std::string> GetKeys() const;

    // Writes the store to its file when something changed since the last write; false (logged) when
    // the file could not be written, in which case the values stay pending for the next Sync.
    bool Sync();

  private:
    mutable std::mutex m_Mutex;
    std::string m_Path;
    UserDefaultsEntries m_Entries;
    uint64_t m_Changes = 0;
    uint64_t m_SyncedChanges = 0;
    bool m_WriteBlocked = false;
};

// The process-wide store. Its file is the one given to SetStandardUserDefaultsPath, else
// "$XDG_CONFIG_HOME/velmo/user-defaults" ("~/.config/..." when the variable is unset); it is loaded on
// first use.
UserDefaultsStore& GetStandardUserDefaults();
// Opens the process-wide store on this file (the host sets it from the application's identity; tests
// point it at a temporary folder).
void SetStandardUserDefaultsPath(std::string_view path);
