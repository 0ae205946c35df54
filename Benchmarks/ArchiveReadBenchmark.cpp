// Reading every entry of a 64 MB archive through the archive file system ("archive:/" paths, file
// accessors, the storage reader and its block cache, the archive read from a file) against expanding
// the same blocks with the raw library alone, from memory into memory: LZ4-HC blocks against liblz4,
// LZMA blocks against the LZMA SDK. Goal: at least 0.85 of the raw throughput (time ratio <= 1/0.85).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lzma/LzmaDec.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Compression/LzmaDecompressor.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
MainThreadBenchmarkStartup gStartup;

VELMO_BENCHMARK_GOAL("ArchiveReadLz4HC", 1.0 / 0.85);
VELMO_BENCHMARK_GOAL("ArchiveReadLzma", 1.0 / 0.85);

constexpr size_t kArchiveBytes = 64u << 20;
constexpr size_t kEntryCount = 64;

// Game-like data: text with repeats, tables of numbers and some noise, so that the blocks compress
// about as much as real bundles do.
std::string EntryBytes(size_t index, size_t size)
{
    std::string out(size, '\0');
    uint32_t state = static_cast<uint32_t>(index) * 2654435761u + 1;
    const char* words = "m_GameObject m_Component m_LocalPosition m_Materials m_Mesh m_Enabled ";
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        switch ((i / 512) % 4)
        {
            case 0: out[i] = words[(i + index) % 70]; break;
            case 1: out[i] = static_cast<char>((i * 7) & 0x3F); break;
            case 2: out[i] = static_cast<char>(state >> 29); break;
            default: out[i] = static_cast<char>(state >> 24); break;
        }
    }
    return out;
}

struct Fixture
{
    ~Fixture()
    {
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }

    std::string folder;
    std::string path;
    std::vector<std::string> entryPaths;
    std::vector<uint64_t> entrySizes;
    // The same blocks in memory for the reference.
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> blockSizes;
    ArchiveStorageReader* reader = nullptr;
};

Fixture& MakeFixture(int kind)
{
    static Fixture fixtures[4];
    Fixture& fixture = fixtures[kind];
    if (fixture.reader != nullptr)
        return fixture;
    ArchiveWriterOptions options;
    options.blockCompression = {kind};
    options.lzmaLevel = 1;
    ArchiveWriter writer(options);
    std::string directory = kind == kCompressionLzma ? "Bbenchlzma" : "Bbenchlz4hc";
    for (size_t i = 0; i < kEntryCount; ++i)
    {
        std::string name = i == 0 ? directory : directory + ".part" + std::to_string(i);
        std::string bytes = EntryBytes(i, kArchiveBytes / kEntryCount);
        writer.AddEntry(name, bytes, 0);
        fixture.entryPaths.push_back("archive:/" + directory + "/" + name);
        fixture.entrySizes.push_back(bytes.size());
    }
    char folder[] = "/tmp/velmo-bench-archive-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    fixture.folder = folder;
    fixture.path = fixture.folder + "/bundle";
    if (!writer.WriteFile(fixture.path))
        std::abort();
    fixture.reader = ArchiveStorageReader::OpenFile(fixture.path, 0, 0);
    if (fixture.reader == nullptr || !GetArchiveFileSystem().Mount(*fixture.reader))
        std::abort();
    // The reference's copy of the same compressed blocks.
    std::vector<uint8_t> file;
    writer.Write(file);
    for (const ArchiveBlock& block : fixture.reader->GetLayout().blocks)
    {
        fixture.blocks.emplace_back(file.begin() + block.compressedOffset,
                                    file.begin() + block.compressedOffset + block.compressedSize);
        fixture.blockSizes.push_back(block.uncompressedSize);
    }
    return fixture;
}

void ReadEveryEntry(benchmark::State& state, int kind)
{
    Fixture& fixture = MakeFixture(kind);
    // Every entry lands in its own place, as the reference's blocks do.
    std::vector<uint8_t> out(kArchiveBytes);
    for (auto _ : state)
    {
        size_t at = 0;
        for (size_t i = 0; i < fixture.entryPaths.size(); ++i)
        {
            FileRecord record(fixture.entryPaths[i]);
            FileAccessor file;
            uint64_t read = 0;
            if (!file.Open(record, kFileRead) || !file.Read(fixture.entrySizes[i], out.data() + at, &read) ||
                read != fixture.entrySizes[i])
                state.SkipWithError("an entry did not read");
            at += fixture.entrySizes[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveBytes));
}

void ArchiveReadLz4HC_Ours(benchmark::State& state)
{
    ReadEveryEntry(state, kCompressionLz4HC);
}

void ArchiveReadLz4HC_Ref(benchmark::State& state)
{
    Fixture& fixture = MakeFixture(kCompressionLz4HC);
    std::vector<uint8_t> out(kArchiveBytes);
    for (auto _ : state)
    {
        size_t at = 0;
        for (size_t b = 0; b < fixture.blocks.size(); ++b)
        {
            int made = LZ4_decompress_safe(reinterpret_cast<const char*>(fixture.blocks[b].data()),
                                           reinterpret_cast<char*>(out.data() + at),
                                           static_cast<int>(fixture.blocks[b].size()), static_cast<int>(fixture.blockSizes[b]));
            if (made != static_cast<int>(fixture.blockSizes[b]))
                state.SkipWithError("a block did not expand");
            at += fixture.blockSizes[b];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveBytes));
}

void ArchiveReadLzma_Ours(benchmark::State& state)
{
    ReadEveryEntry(state, kCompressionLzma);
}

void* SdkAlloc(void*, size_t size)
{
    return std::malloc(size);
}
void SdkFree(void*, void* address)
{
    std::free(address);
}

void ArchiveReadLzma_Ref(benchmark::State& state)
{
    Fixture& fixture = MakeFixture(kCompressionLzma);
    std::vector<uint8_t> out(kArchiveBytes);
    ISzAlloc allocator = {&SdkAlloc, &SdkFree};
    for (auto _ : state)
    {
        size_t at = 0;
        for (size_t b = 0; b < fixture.blocks.size(); ++b)
        {
            const std::vector<uint8_t>& block = fixture.blocks[b];
            SizeT produced = fixture.blockSizes[b];
            SizeT consumed = block.size() - kLzmaPropertiesSize;
            ELzmaStatus status;
            if (LzmaDecode(out.data() + at, &produced, block.data() + kLzmaPropertiesSize, &consumed, block.data(),
                           kLzmaPropertiesSize, LZMA_FINISH_END, &status, &allocator) != SZ_OK ||
                produced != fixture.blockSizes[b])
                state.SkipWithError("a block did not expand");
            at += fixture.blockSizes[b];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveBytes));
}

BENCHMARK(ArchiveReadLz4HC_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArchiveReadLz4HC_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArchiveReadLzma_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ArchiveReadLzma_Ref)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
