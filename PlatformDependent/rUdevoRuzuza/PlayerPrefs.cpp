#include "PlatformDependent/rUdevoRuzuza/PlayerPrefs.h"
#include <string>
#include "PlatformDependent/rUdevoRuzuza/PlatformText.h"
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsStore.h"

namespace PlayerPrefs
{
namespace
{
bool Store(const core::string& key, UserDefaultsValue value)
{
    std::string storeKey;
    if (!ToStoreKey(key, storeKey))
        return false;
    value.flags = kUserDefaultsPlayerPref;
    return GetStandardUserDefaults().Set(storeKey, value);
}

bool Lookup(const core::string& key, UserDefaultsValue& value)
{
    std::string storeKey;
    return ToStoreKey(key, storeKey) && GetStandardUserDefaults().Find(storeKey, value);
}
} // namespace

bool ToStoreKey(const core::string& key, std::string& storeKey)
{
    storeKey = CoreStringToPlatformText(key);
    if (storeKey.empty() && !key.empty())
        return false;
    for (char& c : storeKey)
    {
        if (c == '@')
            c = '_';
    }
    return true;
}

bool SetInt(const core::string& key, int value)
{
    UserDefaultsValue stored;
    stored.kind = kUserDefaultsInteger;
    stored.integer = value;
    return Store(key, stored);
}

bool SetFloat(const core::string& key, float value)
{
    UserDefaultsValue stored;
    stored.kind = kUserDefaultsFloat;
    stored.single = value;
    return Store(key, stored);
}

bool SetString(const core::string& key, const core::string& value)
{
    UserDefaultsValue stored;
    stored.kind = kUserDefaultsString;
    stored.text = CoreStringToPlatformText(value);
    if (stored.text.empty() && value.c_str()[0] != '\0')
        return false;
    return Store(key, stored);
}

int GetInt(const core::string& key, int defaultValue)
{
    UserDefaultsValue value;
    if (!Lookup(key, value) || value.kind != kUserDefaultsInteger)
        return defaultValue;
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value.integer)));
}

float GetFloat(const core::string& key, float defaultValue)
{
    UserDefaultsValue value;
    if (!Lookup(key, value))
        return defaultValue;
    if (value.kind == kUserDefaultsFloat)
        return value.single;
    if (value.kind == kUserDefaultsDouble)
        return static_cast<float>(value.number);
    return defaultValue;
}

core::string GetString(const core::string& key, const core::string& defaultValue)
{
    UserDefaultsValue value;
    if (!Lookup(key, value) || value.kind != kUserDefaultsString)
        return defaultValue;
    return core::string(value.text.data(), value.text.size(), kMemString);
}

bool HasKey(const core::string& key)
{
    std::string storeKey;
    return ToStoreKey(key, storeKey) && GetStandardUserDefaults().Has(storeKey);
}

void DeleteKey(const core::string& key)
{
    std::string storeKey;
    if (ToStoreKey(key, storeKey))
        GetStandardUserDefaults().Remove(storeKey);
}

void DeleteAll()
{
    GetStandardUserDefaults().RemoveAllWithFlags(kUserDefaultsPlayerPref);
}

void Sync()
{
    GetStandardUserDefaults().Sync();
}

CallbackArray<void(int)>& GetDeleteAllListeners()
{
    static CallbackArray<void(int)> sListeners;
    return sListeners;
}

void DeleteAllFromScript()
{
    GetDeleteAllListeners().Invoke(0);
    DeleteAll();
    GetDeleteAllListeners().Invoke(1);
    Sync();
}
} // namespace PlayerPrefs
