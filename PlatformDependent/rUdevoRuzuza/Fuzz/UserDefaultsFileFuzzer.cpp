// Fuzz entry of the user-defaults store file reader. Whatever the bytes, the reader either refuses them
// with a reason and no entries, or gives entries that are all storable and that survive being written
// and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsFormat.h"
#include "Runtime/Testing/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();
    std::string_view bytes(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    UserDefaultsEntries entries;
    std::string error;
    if (!ReadUserDefaultsFile(bytes, entries, error))
    {
        FuzzCheck(entries.empty() && !error.empty(), "user_defaults",
                  "a refusal without a reason or with entries");
        return 0;
    }
    for (const auto& [key, value] : entries)
        FuzzCheck(IsStorableUserDefault(key, value), "user_defaults",
                  "an entry read that could not be stored");
    UserDefaultsEntries again;
    FuzzCheck(ReadUserDefaultsFile(WriteUserDefaultsFile(entries), again, error) && again == entries,
              "user_defaults", "entries change when written and read again");
    return 0;
}
