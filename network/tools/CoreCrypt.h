#pragma once
// In-place cipher for buffers of 32-bit words, keyed by a 32-bit key that the game layer supplies.
// Words are taken in the machine's byte order from the start of the buffer while at least 4 bytes
// remain; 1 to 3 trailing bytes stay as they are. Decrypt with the key used to encrypt restores the
// buffer exactly. Not meant to withstand analysis: it keeps casual readers out of the game's data.
#include <cstdint>

class CoreCrypt
{
  public:
    static void Encrypt(uint8_t* buffer, uint32_t length, uint32_t key);
    static void Decrypt(uint8_t* buffer, uint32_t length, uint32_t key);
};

extern "C"
{
    void qev_tool_encrypt(uint8_t* buffer, int32_t length, uint32_t key);
    void qev_tool_decrypt(uint8_t* buffer, int32_t length, uint32_t key);
}
