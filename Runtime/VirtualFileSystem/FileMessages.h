#pragma once
// The messages of the file layer (file system, asynchronous reads, block caches, decompression) in one
// table, so that tests match the same texts the code logs. Each is a printf format.

// A read cursor went out of the bytes it may read, or the file is shorter than its contents claim.
inline constexpr const char kFileCorruptOutOfBounds[] =
    "The file '%s' is corrupted! Remove it and launch velmo again!\n[Position out of bounds!]";
// The bytes of a block could not be read from the file; the cursor reads zeros instead.
inline constexpr const char kFileCorruptReadFailed[] =
    "The file '%s' is corrupted! Remove it and launch velmo again!\n[Read failed!]";
// A read through a cursor that is not bound to a reader (a caller's mistake).
inline constexpr const char kCursorNotBound[] = "Read through a block cursor that is not bound to a reader";

// The asynchronous reader could not open a file.
inline constexpr const char kCouldNotOpenFileForRead[] = "Could not open file %s for read";
// A direct read past the end of the file (a caller's mistake; the bound checks run first).
inline constexpr const char kReadDirectPastEnd[] = "m_FileSize - position < size";
// Files of 4 GiB or more do not fit the 32-bit sizes and offsets of the formats.
inline constexpr const char kFileTooLarge[] = "The file '%s' is 4 GiB or larger, which is not supported.";
// A path that does not fit a file entry is refused, never cut into another file's name.
inline constexpr const char kPathTooLong[] = "The path '%s' is longer than %d bytes and cannot be used.";
