#include "Runtime/Serialize/CopySerialized.h"
#include <climits>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/Cache/MemoryCacheWriter.h"
#include "Runtime/Serialize/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Clear();
    TypeTreeTransfer transfer(tree, flags, &object, static_cast<size_t>(object.GetType()->size));
    transfer.BeginRoot(object.GetClassName());
    object.TransferTypeTree(transfer);
    transfer.EndRoot();
}

bool WriteObjectToBytes(Object& object, dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    bytes.clear();
    MemoryCacheWriter writer(bytes);
    StreamedWriteTransfer transfer(flags);
    transfer.SetCacheWriter(writer);
    object.TransferStreamedWrite(transfer);
    return transfer.CompleteWriting();
}

bool CopySerialized(Object& source, Object& destination)
{
    if (source.GetType() != destination.GetType())
    {
        ErrorStringObject("CopySerialized needs two objects of the same class", destination.GetInstanceID());
        return false;
    }
    BlockMemoryCacheWriter image(kMemTempAlloc);
    StreamedWriteTransfer write(kNoTransferFlags);
    write.SetCacheWriter(image);
    source.TransferStreamedWrite(write);
    write.CompleteWriting();

    const uint64_t size = image.GetFileSize();
    if (size > static_cast<uint64_t>(INT32_MAX))
    {
        ErrorStringObject("CopySerialized: the object's data is larger than 2 GiB", source.GetInstanceID());
        return false;
    }
    MemoryCacherReadBlocks blocks(image.GetBlocks(), static_cast<int32_t>(size), image.GetBlockSize());
    StreamedReadTransfer read(kNoTransferFlags, destination.GetMemoryLabel());
    read.SetCacheReader(blocks, 0, size);
    destination.TransferStreamedRead(read);
    const bool failed = read.HasFailed();
    if (read.End() != size || failed)
        return false;
    destination.AwakeFromLoad(kDefaultAwakeFromLoad);
    return true;
}
