#pragma once
// The input area's message texts. The script-facing key and mouse queries raise these for arguments
// outside the key code and mouse button ranges; the input manager itself answers false instead.
namespace InputMessages
{
inline constexpr const char* kInvalidKeyCode = "Invalid KeyCode enum.";
// printf format: the key name.
inline constexpr const char* kUnknownKeyName = "Input Key named: %s is unknown";
inline constexpr const char* kInvalidMouseButton = "Invalid mouse button index.";
} // namespace InputMessages
