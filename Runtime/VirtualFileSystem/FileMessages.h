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
// A request submitted again before its earlier read completed (a caller's mistake; it is not queued twice).
inline constexpr const char kRequestAlreadyQueued[] = "An asynchronous read request was submitted while it is still queued";
// A direct read past the end of the file (a caller's mistake; the bound checks run first).
inline constexpr const char kReadDirectPastEnd[] = "m_FileSize - position < size";
// Files of 4 GiB or more do not fit the 32-bit sizes and offsets of the formats.
inline constexpr const char kFileTooLarge[] = "The file '%s' is 4 GiB or larger, which is not supported.";
// A path that does not fit a file entry is refused, never cut into another file's name.
inline constexpr const char kPathTooLong[] = "The path '%s' is longer than %d bytes and cannot be used.";
// A path with a NUL character inside would name another file than the one asked for.
inline constexpr const char kPathHasNul[] = "The path '%s' holds a NUL character and cannot be used.";
// A compression kind without a decompressor here (an unknown kind).
inline constexpr const char kDecompressFormatNotSupported[] =
    "Decompressing this format (%d) is not supported on this platform.";

// Serialized files and the persistent manager.
// The texts a failed open of a serialized file gives its caller.
inline constexpr const char kSerializedFileVersionTooHigh[] =
    "Failed to load '%s' because its serialized file version is higher than what this version of Velmo supports.";
inline constexpr const char kSerializedFileUnknownError[] = "Unknown error occurred while loading '%s'.";
// Why a serialized file was refused (a header, count, size or offset that does not hold).
inline constexpr const char kSerializedFileCorrupt[] = "The serialized file '%s' is corrupted: %s.";
// An object whose read did not end where its stored byte range ends is not loaded.
inline constexpr const char kSerializedObjectSizeMismatch[] =
    "The object %lld of the serialized file '%s' is corrupted: %llu bytes were read where %llu are stored. It is "
    "not loaded.";
// A dereference while an object is being read on the same call path.
inline constexpr const char kRecursiveSerialization[] =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either. See stacktrace.)";
// The data writer refuses to make a serialized file that would reach 4 GiB.
inline constexpr const char kFileTooLargeToWrite[] =
    "The serialized file '%s' would be 4 GiB or larger, which is not supported.";
// Every positive instance id has been handed out; no further persistent object can be named.
inline constexpr const char kPersistentInstanceIDsExhausted[] =
    "The persistent manager has no instance ids left for objects of '%s'.";
// Serialized files closed because none of their objects is in memory any more.
inline constexpr const char kUnloadingUnusedSerializedFiles[] =
    "Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n";
