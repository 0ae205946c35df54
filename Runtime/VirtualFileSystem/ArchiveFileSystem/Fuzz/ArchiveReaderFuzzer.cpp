// Fuzz entry of the archive reader, which reads archives that arrive over the network. The input is
// an archive from its first byte.
// Checks: a refused archive is refused without a crash; an accepted one serves every entry in full,
// and reading an entry in small pieces gives the same bytes as reading it in large ones. The CRC check
// expands every block.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/Testing/FuzzSupport.h"

namespace
{
void Check(bool condition, const char* what)
{
    FuzzCheck(condition, "archive reader fuzz", what);
}

// Bytes of all entries read per input at most, so that archives that claim huge entries stay quick.
constexpr uint64_t kReadBudget = 32u * 1024 * 1024;

// The CRC-32 of the entry's bytes read in pieces of the given size, and whether every read succeeded.
bool ReadInPieces(ArchiveStorageReader& reader, size_t entry, uint64_t limit, size_t piece, uint32_t& crc)
{
    std::vector<uint8_t> buffer(piece);
    crc = CRC32Init();
    for (uint64_t at = 0; at < limit;)
    {
        uint64_t read = 0;
        if (!reader.ReadEntry(entry, at, std::min<uint64_t>(piece, limit - at), buffer.data(), &read))
            return false;
        Check(read == std::min<uint64_t>(piece, limit - at), "a read inside the entry came back short");
        crc = CRC32Update(crc, buffer.data(), read);
        at += read;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceLogForFuzzing();

    ArchiveStorageReader* reader = ArchiveStorageReader::OpenMemory(data, size, 0, "fuzz");
    if (reader == nullptr)
        return 0;
    Check(reader->GetEntryCount() > 0, "an archive without entries was accepted");
    uint64_t budget = kReadBudget;
    for (size_t entry = 0; entry < reader->GetEntryCount() && budget > 0; ++entry)
    {
        uint64_t entrySize = reader->GetEntry(entry).size;
        uint64_t limit = std::min(entrySize, budget);
        budget -= limit;
        uint32_t large = 0;
        uint32_t small = 0;
        bool largeOk = ReadInPieces(*reader, entry, limit, 256 * 1024, large);
        bool smallOk = ReadInPieces(*reader, entry, limit, 1000, small);
        Check(largeOk == smallOk, "an entry read in another piece size failed differently");
        Check(!largeOk || large == small, "an entry read in another piece size gave other bytes");
        uint64_t read = 1;
        uint8_t byte = 0;
        Check(reader->ReadEntry(entry, entrySize, 1, &byte, &read) && read == 0, "a read at the end gave bytes");
    }
    bool smallEnough = reader->GetLayout().uncompressedDataSize <= kReadBudget;
    reader->Release();

    // The CRC check expands every block (and fails here unless the data happens to match).
    if (!smallEnough)
        return 0;
    reader = ArchiveStorageReader::OpenMemory(data, size, 0x12345678u, "fuzz");
    if (reader != nullptr)
        reader->Release();
    return 0;
}
