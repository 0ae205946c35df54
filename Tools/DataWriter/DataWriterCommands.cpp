#include "Tools/DataWriter/DataWriterCommands.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile/SerializedFile.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/DataWriter/BundleWriter.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

void InitializeDataWriterEngine(void (*registerExtraClasses)(TypeRegistry&), void (*registerExtraMessages)())
{
    CurrentThread::RecordAsMainThread();
    GetMemoryManager().EnsureMainThreadAllocator();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    TypeRegistry& registry = GetTypeRegistry();
    registry.RegisterAllClasses();
    if (registerExtraClasses != nullptr)
        registerExtraClasses(registry);
    registry.AssignTypeIndices();
    GetMessageHandler().Initialize(TypeOf<Object>());
    GameManagerTable::FindManagerTypes();
    registry.CallClassInitializers();
    if (registerExtraMessages != nullptr)
        registerExtraMessages();
    GetMessageHandler().BuildTables();
}

void ShutdownDataWriterEngine()
{
    GetMessageHandler().Clear();
    GetTypeRegistry().CallClassCleanups();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    GetMemoryManager().RunFrameMaintenance(true);
    GetMemoryManager().CleanupThreadAllocator();
}

namespace
{
template <class T> T* NewObject()
{
    return static_cast<T*>(Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Transform* NewTransformObject(const char* name, Transform* parent)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    gameObject->AppendComponentLink(transform);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    return transform;
}

int WriteSample(const char* path, bool typeTrees, bool bigEndian)
{
    Transform* root = NewTransformObject("Root", nullptr);
    Transform* child = NewTransformObject("Child", root);
    Transform* leaf = NewTransformObject("Leaf", child);
    child->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    leaf->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    TagManager* tags = NewObject<TagManager>();
    tags->RegisterTag(kFirstUserTag, "Enemy");
    tags->RegisterLayer(8, "Ground");

    SerializedWriteSession session;
    SerializedFileWriteOptions options;
    options.typeTrees = typeTrees;
    options.bigEndian = bigEndian;
    SerializedFileWriter writer(session, path, options);
    for (Transform* transform : {root, child, leaf})
    {
        writer.AddObject(transform->GetGameObject());
        writer.AddObject(*transform);
    }
    writer.AddObject(*tags);
    const bool written = writer.WriteToFile(path);
    for (Transform* transform : {leaf, child, root})
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        transform->RemoveFromParent();
        Object::DeleteObject(transform);
        Object::DeleteObject(gameObject);
    }
    Object::DeleteObject(tags);
    return written ? 0 : 1;
}

int Dump(const char* path)
{
    SerializedFile file;
    const SerializedFile::OpenResult result = file.OpenFile(path);
    if (result != SerializedFile::kOpened)
    {
        fprintf(stderr, "%s\n", SerializedFile::GetOpenErrorText(result, path).c_str());
        return 1;
    }
    const SerializedFileHeader& header = file.GetHeader();
    const SerializedFileMetadata& metadata = file.GetMetadata();
    printf("version %u, %u bytes, metadata %u bytes, data at %u, %s, %s\n", header.version, header.fileSize,
           header.metadataSize, header.dataOffset, metadata.byteOrder ? "big-endian" : "little-endian",
           metadata.hasTypeTrees ? "type trees" : "no type trees");
    for (size_t i = 0; i < metadata.types.size(); ++i)
    {
        const SerializedType& type = metadata.types[i];
        printf("type %zu: class %d, script %d, hash %s\n%s", i, type.classID, type.scriptIndex,
               Hash128ToString(type.typeTreeHash).c_str(), type.typeTree.Dump().c_str());
    }
    for (size_t i = 0; i < file.GetObjectCount(); ++i)
    {
        const SerializedObjectEntry& object = file.GetObjectEntry(i);
        printf("object %lld: type %u, %u bytes at %u\n", static_cast<long long>(object.pathID), object.typeIndex,
               object.byteSize, object.byteStart);
    }
    for (size_t i = 0; i < metadata.externals.size(); ++i)
        printf("file %zu: %s\n", i + 1, metadata.externals[i].path.c_str());
    return 0;
}

// The seeds of the serialized-file fuzz entry point: the sample in every file variant.
int WriteCorpus(const char* folder)
{
    const struct
    {
        const char* name;
        bool typeTrees;
        bool bigEndian;
    } variants[] = {
        {"sample", true, false},
        {"sample-no-type-trees", false, false},
        {"sample-big-endian", true, true},
        {"sample-big-endian-no-type-trees", false, true},
    };
    int result = 0;
    for (const auto& variant : variants)
    {
        const core::string path = core::string(folder) + "/" + variant.name;
        result |= WriteSample(path.c_str(), variant.typeTrees, variant.bigEndian);
    }
    return result;
}
// "bundle <output> <bundle name> [--prefix TEXT] [--compression none|lzma|lz4|lz4hc] [--block-size N]
// [--keep-case] <asset path>=<file>...": a bundle of text assets made from files.
int WriteBundleCommand(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    BundleWriteOptions options;
    std::vector<TextAssetSource> assets;
    const char* kinds[] = {"none", "lzma", "lz4", "lz4hc"};
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--prefix" && hasValue)
            options.archive.prefix = argv[++i];
        else if (argument == "--block-size" && hasValue)
            options.archive.blockSize = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
        else if (argument == "--keep-case")
            options.keepNameCase = true;
        else if (argument == "--compression" && hasValue)
        {
            const std::string kind = argv[++i];
            int found = -1;
            for (int k = 0; k < 4; ++k)
                found = kind == kinds[k] ? k : found;
            if (found < 0)
            {
                fprintf(stderr, "unknown compression '%s'\n", kind.c_str());
                return 2;
            }
            options.archive.blockCompression = {found};
        }
        else if (argument.find('=') != std::string::npos)
        {
            const std::string file = argument.substr(argument.find('=') + 1);
            core::string bytes;
            if (!ReadTextFile(bytes, file))
            {
                fprintf(stderr, "cannot read '%s'\n", file.c_str());
                return 1;
            }
            assets.push_back(TextAssetSource{argument.substr(0, argument.find('=')), std::string(bytes.c_str(), bytes.size())});
        }
        else
        {
            fprintf(stderr, "unknown argument '%s'\n", argument.c_str());
            return 2;
        }
    }
    return WriteTextAssetBundle(argv[1], argv[2], options, assets) ? 0 : 1;
}
} // namespace

int RunDataWriterCommand(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool typeTrees = true;
    bool bigEndian = false;
    for (int i = 2; i < argc; ++i)
    {
        typeTrees = typeTrees && strcmp(argv[i], "--no-type-trees") != 0;
        bigEndian = bigEndian || strcmp(argv[i], "--big-endian") == 0;
    }
    InitializeDataWriterEngine();
    int result = 2;
    if (strcmp(argv[0], "sample") == 0)
        result = WriteSample(argv[1], typeTrees, bigEndian);
    else if (strcmp(argv[0], "dump") == 0)
        result = Dump(argv[1]);
    else if (strcmp(argv[0], "corpus") == 0)
        result = WriteCorpus(argv[1]);
    else if (strcmp(argv[0], "bundle") == 0)
        result = WriteBundleCommand(argc, argv);
    else
        fprintf(stderr, "unknown command '%s'\n", argv[0]);
    ShutdownDataWriterEngine();
    return result;
}
