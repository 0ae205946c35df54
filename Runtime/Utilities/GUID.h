#pragma once
// Random UUIDs of the platform (version 4) and their compact hex text.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

inline constexpr int kGUIDByteCount = 16;

// Fills the 16 bytes with a new random UUID (version 4, RFC 4122 variant) from the system's random source.
void GenerateGUIDBytes(uint8_t bytes[kGUIDByteCount]);

// 32 lowercase hex digits: every byte in memory order, its LOW digit first (0xAB gives "ba"). This is
// the four little-endian 32-bit words, each written from its least significant nibble up.
void GUIDBytesToHex(const uint8_t bytes[kGUIDByteCount], char output[2 * kGUIDByteCount]);
core::string GUIDBytesToHexString(const uint8_t bytes[kGUIDByteCount]);
