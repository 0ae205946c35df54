#pragma once
// Inflates one complete zlib stream (RFC 1950) into a bounded buffer.
#include <cstdint>

// Returns 0 and sets outputLength on success; otherwise zlib's status (a damaged stream, one that
// needs a dictionary, input that ends early, or output larger than the capacity) and outputLength 0.
int32_t InflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                      uint32_t* outputLength);
