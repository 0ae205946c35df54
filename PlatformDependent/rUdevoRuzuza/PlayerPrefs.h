#pragma once
// Player preferences: the small typed settings that scripts and a few engine parts keep across runs,
// stored in the application's user-defaults store (UserDefaultsStore.h). Every key has each "@"
// replaced by "_" before it reaches the store, so "a@b" and "a_b" name one preference. Values are never
// converted between kinds: reading a preference as another kind gives the caller's default.
//
// Keys or string values that are not valid UTF-8 never reach the store: a set answers false, a read
// answers the default, HasKey answers false and DeleteKey does nothing.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Misc/CallbackArray.h"

namespace PlayerPrefs
{
bool SetInt(const core::string& key, int value);
bool SetFloat(const core::string& key, float value);
bool SetString(const core::string& key, const core::string& value);

// An integer of any width stored under the key, cut to its low 32 bits; otherwise the default.
int GetInt(const core::string& key, int defaultValue = 0);
// A 32- or 64-bit float stored under the key, as a float; otherwise the default.
float GetFloat(const core::string& key, float defaultValue = 0.0f);
// Text stored under the key (label String); otherwise a copy of the default.
core::string GetString(const core::string& key, const core::string& defaultValue = core::string());

bool HasKey(const core::string& key);
void DeleteKey(const core::string& key);
// Removes every player preference. Entries that other components keep in the same store stay.
void DeleteAll();
// Writes the store to its file now.
void Sync();

// What the scripts' "delete all" does: the listeners with phase 0, DeleteAll, the listeners with
// phase 1, then Sync.
void DeleteAllFromScript();
CallbackArray<void(int)>& GetDeleteAllListeners();

// The store key of a preference key ("@" replaced by "_"); false when the key is not valid UTF-8.
bool ToStoreKey(const core::string& key, std::string& storeKey);
} // namespace PlayerPrefs
