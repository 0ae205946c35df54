#include "Runtime/Utilities/GUID.h"
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <unistd.h>

namespace guid_detail
{
// Fills the buffer from getrandom, falling back to /dev/urandom where the call is missing.
bool ReadSystemRandomBytes(uint8_t* buffer, size_t count)
{
    size_t filled = 0;
    while (filled < count)
    {
        const ssize_t got = getrandom(buffer + filled, count - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (filled == count)
        return true;

    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (filled < count)
    {
        const ssize_t got = read(fd, buffer + filled, count - filled);
        if (got > 0)
            filled += static_cast<size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(fd);
    return filled == count;
}
} // namespace guid_detail

void GenerateGUIDBytes(uint8_t bytes[kGUIDByteCount])
{
    if (!guid_detail::ReadSystemRandomBytes(bytes, kGUIDByteCount))
    {
        // No system source answered: the standard library's device is the last resort.
        std::random_device device;
        for (int i = 0; i < kGUIDByteCount; i += 4)
        {
            const uint32_t value = device();
            for (int k = 0; k < 4; ++k)
                bytes[i + k] = static_cast<uint8_t>(value >> (8 * k));
        }
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 10xx
}

void GUIDBytesToHex(const uint8_t bytes[kGUIDByteCount], char output[2 * kGUIDByteCount])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < kGUIDByteCount; ++i)
    {
        output[2 * i] = kDigits[bytes[i] & 15];
        output[2 * i + 1] = kDigits[bytes[i] >> 4];
    }
}

core::string GUIDBytesToHexString(const uint8_t bytes[kGUIDByteCount])
{
    core::string result(kMemString);
    GUIDBytesToHex(bytes, result.resize_uninitialized(2 * kGUIDByteCount));
    return result;
}
