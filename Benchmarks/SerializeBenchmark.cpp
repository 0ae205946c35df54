// Reading serialized files. A writer-made file of 100,000 small objects (about 50 MB):
//   SerializedFileLoad_Ours  every object loaded through the persistent manager (one batch)
//   SerializedFileLoad_Ref   one read() of the same bytes into memory
//   SerializedFileLoad_IO    the same bytes through the manager's I/O path alone (the block cache over the
//                            asynchronous reader, 7168-byte blocks): the I/O share of the load
// and, from the same bytes in memory, the objects made and filled by the streamed-read transfer versus a
// minimal hand-written reader (ObjectRead_Ours / ObjectRead_Ref, goal 1.5).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Cache/FileCacherRead.h"
#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

// A small asset: a name, a few values and 100 samples (about 480 stored bytes).
class BenchmarkSample : public NamedObject
{
    VELMO_DECLARE_OBJECT(BenchmarkSample, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    BenchmarkSample(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), samples(label) {}

    int32_t index = 0;
    float weight = 0.0f;
    Vector3f position;
    Quaternionf rotation = Quaternionf::identity();
    dynamic_array<float> samples;
};

VELMO_DEFINE_OBJECT_RECORD(BenchmarkSample);

template <class TransferFunction> void BenchmarkSample::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(index, "m_Index");
    transfer.Transfer(weight, "m_Weight");
    transfer.Transfer(position, "m_Position");
    transfer.Transfer(rotation, "m_Rotation");
    transfer.Transfer(samples, "m_Samples");
}
VELMO_IMPLEMENT_OBJECT_SERIALIZE(BenchmarkSample)

namespace
{
const int kObjectCount = 100000;
const int kSampleCount = 100;
const int32_t kClassIDBenchmarkSample = 990001;

void RegisterBenchmarkClasses(TypeRegistry& registry)
{
    registry.RegisterRuntimeType(MakeObjectTypeDescriptor<BenchmarkSample>(TypeOf<NamedObject>(), "BenchmarkSample",
                                                                            "", kClassIDBenchmarkSample, false, false));
}

// The file, written once per process into the temporary folder, and its bytes.
struct SampleFile
{
    std::string path;
    std::vector<uint8_t> bytes;

    SampleFile()
    {
        SetConsoleOutputFile(fopen("/dev/null", "w"));
        InitializeDataWriterEngine(RegisterBenchmarkClasses);
        path = "/tmp/velmo-serialize-benchmark-" + std::to_string(getpid()) + ".assets";
        SerializedWriteSession session;
        SerializedFileWriter writer(session, path.c_str());
        std::vector<BenchmarkSample*> objects;
        for (int i = 0; i < kObjectCount; ++i)
        {
            BenchmarkSample* sample = static_cast<BenchmarkSample*>(Object::CreateObjectOfType(
                TypeOf<BenchmarkSample>(), TypeOf<BenchmarkSample>(), 0, kMemBaseObject, kCreateObjectDefault));
            sample->SetName(("sample " + std::to_string(i)).c_str());
            sample->index = i;
            sample->weight = 0.5f * static_cast<float>(i);
            sample->position = Vector3f(1.0f, 2.0f, static_cast<float>(i));
            for (int k = 0; k < kSampleCount; ++k)
                sample->samples.push_back(static_cast<float>(i + k));
            writer.AddObject(*sample, i + 1);
            objects.push_back(sample);
        }
        dynamic_array<uint8_t> written(kMemTempAlloc);
        writer.Write(written);
        bytes.assign(written.begin(), written.end());
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        for (BenchmarkSample* sample : objects)
            Object::DeleteObject(sample);
    }
    ~SampleFile() { unlink(path.c_str()); }
};

const SampleFile& GetSampleFile()
{
    static SampleFile file;
    return file;
}

void DeleteAll(const std::vector<Object*>& objects)
{
    for (Object* object : objects)
        Object::DeleteObject(object);
}

void SerializedFileLoad_Ours(benchmark::State& state)
{
    const SampleFile& file = GetSampleFile();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto manager = std::make_unique<PathNamePersistentManager>();
        PersistentManager* previous = SetPersistentManager(manager.get());
        std::vector<int> ids;
        ids.reserve(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
            ids.push_back(manager->InstanceIDForFileObject(file.path.c_str(), i + 1));
        state.ResumeTiming();

        manager->LoadObjects(ids.data(), ids.size());

        state.PauseTiming();
        std::vector<Object*> loaded;
        for (int id : ids)
            loaded.push_back(FindLiveObject(id));
        if (loaded.back() == nullptr)
            state.SkipWithError("the objects did not load");
        // Deleting makes the manager forget the ids; it goes with them.
        DeleteAll(loaded);
        SetPersistentManager(previous);
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.bytes.size()));
}

void SerializedFileLoad_Ref(benchmark::State& state)
{
    const SampleFile& file = GetSampleFile();
    std::vector<uint8_t> buffer(file.bytes.size());
    for (auto _ : state)
    {
        const int fd = open(file.path.c_str(), O_RDONLY);
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        close(fd);
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.bytes.size()));
}

void SerializedFileLoad_IO(benchmark::State& state)
{
    const SampleFile& file = GetSampleFile();
    for (auto _ : state)
    {
        FileCacherRead cacher(kMemTempAlloc, core::string(file.path.c_str()), FileCacherRead::kSerializedFileBlockSize, false);
        CachedBlockReader cursor;
        cursor.InitRead(cacher, 0, file.bytes.size());
        uint8_t sink[4096];
        for (uint64_t left = file.bytes.size(); left > 0;)
        {
            const size_t n = left < sizeof(sink) ? static_cast<size_t>(left) : sizeof(sink);
            cursor.Read(sink, n);
            left -= n;
        }
        cursor.End();
        benchmark::DoNotOptimize(sink[0]);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.bytes.size()));
}

// The object table of the file, opened once from memory.
struct OpenedSampleFile
{
    SerializedFile file;
    OpenedSampleFile()
    {
        const SampleFile& sample = GetSampleFile();
        file.Open(std::make_unique<MemoryFileReader>(sample.bytes.data(), sample.bytes.size(), "bench", 1 << 20),
                  core::string("bench"));
    }
};

const OpenedSampleFile& GetOpenedSampleFile()
{
    static OpenedSampleFile opened;
    return opened;
}

BenchmarkSample* NewSample()
{
    return static_cast<BenchmarkSample*>(
        Object::CreateObjectOfType(TypeOf<BenchmarkSample>(), TypeOf<BenchmarkSample>(), 0, kMemBaseObject,
                                   kCreateObjectDefault));
}

// Makes every object of the file with readOne (object index) per iteration; the objects are deleted
// outside the timing.
template <class ReadOne> void ReadEveryObject(benchmark::State& state, ReadOne readOne)
{
    const SerializedFile& file = GetOpenedSampleFile().file;
    std::vector<Object*> made;
    made.reserve(kObjectCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < file.GetObjectCount(); ++i)
            made.push_back(readOne(file.GetObjectEntry(i)));
        state.PauseTiming();
        DeleteAll(made);
        made.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void ObjectRead_Ours(benchmark::State& state)
{
    const SampleFile& sample = GetSampleFile();
    MemoryFileReader reader(sample.bytes.data(), sample.bytes.size(), "bench", 1 << 20);
    const uint64_t dataOffset = GetOpenedSampleFile().file.GetHeader().dataOffset;
    ReadEveryObject(state, [&](const SerializedObjectEntry& entry) {
        BenchmarkSample* object = NewSample();
        StreamedReadTransfer transfer(kSerializeForFile, kMemBaseObject);
        transfer.SetCacheReader(reader, dataOffset + entry.byteStart, entry.byteSize);
        object->TransferStreamedRead(transfer);
        transfer.End();
        return object;
    });
}

// The same objects from the same bytes, parsed by hand.
void ObjectRead_Ref(benchmark::State& state)
{
    const uint8_t* data = GetSampleFile().bytes.data() + GetOpenedSampleFile().file.GetHeader().dataOffset;
    ReadEveryObject(state, [&](const SerializedObjectEntry& entry) {
        const uint8_t* p = data + entry.byteStart;
        BenchmarkSample* object = NewSample();
        int32_t length;
        memcpy(&length, p, 4);
        object->SetName(core::string(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(length)).c_str());
        p += 4 + ((length + 3) & ~3);
        memcpy(&object->index, p, 4);
        memcpy(&object->weight, p + 4, 4);
        memcpy(&object->position, p + 8, 12);
        memcpy(&object->rotation, p + 20, 16);
        int32_t count;
        memcpy(&count, p + 36, 4);
        object->samples.resize_uninitialized(static_cast<size_t>(count));
        memcpy(object->samples.data(), p + 40, static_cast<size_t>(count) * 4);
        return object;
    });
}
} // namespace

BENCHMARK(SerializedFileLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(SerializedFileLoad_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(SerializedFileLoad_IO)->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectRead_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectRead_Ref)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("ObjectRead", 1.5);
