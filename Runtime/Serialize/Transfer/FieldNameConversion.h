#pragma once
// Field renames that the safe read applies: a field stored under an old name of a class is read into the
// field of its new name. Registered at start-up (class initialisation), read afterwards.
#include <cstddef>

// Records that the class's field oldName is now called newName.
void RegisterFieldNameConversion(const char* className, const char* oldName, const char* newName);
// The index-th old name registered for (class, new name); null past the last.
const char* FindOldFieldName(const char* className, const char* newName, size_t index);
// Drops every rename (shutdown and tests).
void ClearFieldNameConversions();
