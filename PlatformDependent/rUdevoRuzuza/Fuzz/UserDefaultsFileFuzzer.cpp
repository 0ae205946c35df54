// Fuzz entry of the user-defaults store file reader. Whatever the bytes, the reader either refuses them
// with a reason and no entries, or gives entries that are all storable and that survive being written
// and read again unchanged. Each input is read twice: as it is, and with its checksum made to match, so
// that mutations reach the entries instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "PlatformDependent/rUdevoRuzuza/UserDefaultsFormat.h"
#include "Runtime/Testing/FuzzSupport.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
void CheckRead(std::string_view bytes)
{
    UserDefaultsEntries entries;
    std::string error;
    if (!ReadUserDefaultsFile(bytes, entries, error))
    {
        FuzzCheck(entries.empty() && !error.empty(), "user_defaults",
                  "a refusal without a reason or with entries");
        return;
    }
    for (const auto& [key, value] : entries)
        FuzzCheck(IsStorableUserDefault(key, value), "user_defaults",
                  "an entry read that could not be stored");
    UserDefaultsEntries again;
    FuzzCheck(ReadUserDefaultsFile(WriteUserDefaultsFile(entries), again, error) && again == entries,
              "user_defaults", "entries change when written and read again");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();
    std::string_view bytes(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    CheckRead(bytes);
    const size_t header = UserDefaultsFormat::kHeaderSize;
    if (bytes.size() >= header)
    {
        std::string fixed(bytes);
        uint32_t crc = CRC32Compute(fixed.data() + header, fixed.size() - header);
        for (int i = 0; i < 4; ++i)
            fixed[header - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        CheckRead(fixed);
    }
    return 0;
}
