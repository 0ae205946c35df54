#pragma once
// The messages of the archive reader and the archive file system in one table, so that tests match the
// texts the code logs. Each is a printf format; the first %s is the archive's path.

inline constexpr const char kArchiveCannotOpen[] = "Could not open the archive file '%s' for reading.";
inline constexpr const char kArchiveUnknownSignature[] =
    "The file '%s' is not an archive: no archive signature at byte offset %llu.";
inline constexpr const char kArchiveSignatureRefused[] =
    "The archive '%s' has the signature \"%s\", which this player does not read (only \"VelmoFS\" archives are).";
inline constexpr const char kArchiveVersionRefused[] =
    "The archive '%s' has format version %u, which this player does not read (it reads version %u).";
// Why an archive is refused: one of the reasons below.
inline constexpr const char kArchiveCorrupt[] = "The archive '%s' is corrupted: %s.";
inline constexpr const char kArchiveCrcMismatch[] =
    "The archive '%s' failed its CRC check: expected %08x, its data gives %08x.";
// A block that could not be read or expanded while an entry was read.
inline constexpr const char kArchiveBlockReadFailed[] = "The archive '%s' is corrupted: block %u could not be read.";
inline constexpr const char kArchiveMountPointTaken[] = "An archive is already mounted at '%s'.";

// Reasons of kArchiveCorrupt.
inline constexpr const char kArchiveReasonHeaderTruncated[] = "the header is cut short";
inline constexpr const char kArchiveReasonVersionString[] = "a version string is not terminated within 64 bytes";
inline constexpr const char kArchiveReasonArchiveSize[] = "the archive is larger than its file (truncated)";
inline constexpr const char kArchiveReasonHeaderFlags[] = "unknown header flags";
inline constexpr const char kArchiveReasonInfoSize[] = "the info block sizes do not fit the archive";
inline constexpr const char kArchiveReasonInfoExpand[] = "the info block does not expand to its size";
inline constexpr const char kArchiveReasonInfoTruncated[] = "the info block is cut short";
inline constexpr const char kArchiveReasonInfoTrailing[] = "the info block holds bytes after its entries";
inline constexpr const char kArchiveReasonBlockCount[] = "the block count does not fit the info block";
inline constexpr const char kArchiveReasonBlockFlags[] = "a block has an unknown compression kind or flags";
inline constexpr const char kArchiveReasonBlockSize[] = "a block is empty or larger than 16 MiB";
inline constexpr const char kArchiveReasonStoredBlockSize[] = "an uncompressed block's two sizes differ";
inline constexpr const char kArchiveReasonBlockData[] = "the blocks' sizes do not add up to the archive's data";
inline constexpr const char kArchiveReasonEntryCount[] = "the entry count does not fit the info block";
inline constexpr const char kArchiveReasonNoEntries[] = "it has no entries";
inline constexpr const char kArchiveReasonEntryName[] =
    "an entry name is empty, too long or not a relative path (the first one a single name)";
inline constexpr const char kArchiveReasonEntryNameTwice[] = "two entries have the same name";
inline constexpr const char kArchiveReasonEntryRange[] = "an entry lies outside the archive's data";
inline constexpr const char kArchiveReasonEntryOverlap[] = "two entries overlap";
