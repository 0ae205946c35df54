#pragma once
// File utilities that ask the engine file system about a path.
#include <cstdint>
#include <string_view>

// The size in bytes of the file at the path; 0 when there is none.
uint64_t GetFileLength(std::string_view path);
