#pragma once
// Helpers of the transfer tests: write a value with the streamed write into memory, read bytes back
// through a block reader with small blocks (so that values straddle blocks), and build the stored type
// tree of a value.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Serialize/Cache/MemoryCacheWriter.h"
#include "Runtime/Serialize/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/Transfer/SafeReadTransfer.h"
#include "Runtime/Serialize/Transfer/StreamedReadTransfer.h"
#include "Runtime/Serialize/Transfer/StreamedWriteTransfer.h"
#include "Runtime/Serialize/Transfer/TypeTreeTransfer.h"

namespace transfer_test
{
// A struct with one field "v" of type T: the root of the tests' trees and streams.
template <class T> struct Holder
{
    static const char* GetTypeString() { return "Holder"; }
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    T v{};
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(v, "v"); }
};

template <class Root> std::vector<uint8_t> WriteStream(Root& root, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes);
    StreamedWriteTransfer transfer(flags);
    transfer.SetCacheWriter(writer);
    root.Transfer(transfer);
    transfer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class Root> TypeTree BuildRootTypeTree(Root& root)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0);
    transfer.BeginRoot(Root::GetTypeString());
    root.Transfer(transfer);
    transfer.EndRoot();
    return tree;
}

// The bytes cut into blocks of blockSize for a MemoryCacherReadBlocks.
class BlockSource
{
  public:
    BlockSource(const std::vector<uint8_t>& bytes, uint64_t blockSize)
        : m_Bytes(bytes), m_BlockSize(blockSize)
    {
        m_Bytes.resize(m_Bytes.size() + blockSize); // room for a whole last block
        for (size_t at = 0; at < bytes.size() || at == 0; at += blockSize)
            m_Blocks.push_back(m_Bytes.data() + at);
        m_Reader = std::make_unique<MemoryCacherReadBlocks>(m_Blocks.data(), static_cast<int32_t>(bytes.size()), blockSize);
    }
    CacheReaderBase& GetReader() { return *m_Reader; }

  private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_BlockSize;
    std::vector<uint8_t*> m_Blocks;
    std::unique_ptr<MemoryCacherReadBlocks> m_Reader;
};

// Reads the bytes into root with the streamed read; returns whether it ended exactly at the end.
template <class Root> bool ReadStream(const std::vector<uint8_t>& bytes, Root& root, uint32_t flags = 0,
                                      uint64_t blockSize = 8)
{
    BlockSource source(bytes, blockSize);
    StreamedReadTransfer transfer(flags, kMemTempAlloc);
    transfer.SetCacheReader(source.GetReader(), 0, bytes.size());
    root.Transfer(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == bytes.size() && !failed;
}

// Reads bytes stored with storedTree into root with the safe read; returns whether it succeeded and the
// stored data ended exactly at the end of the bytes.
template <class Root>
bool SafeRead(const std::vector<uint8_t>& bytes, const TypeTree& storedTree, Root& root, uint32_t flags = 0,
              uint64_t blockSize = 8)
{
    BlockSource source(bytes, blockSize);
    SafeReadTransfer transfer(flags, kMemTempAlloc);
    transfer.SetCacheReader(source.GetReader(), 0, bytes.size(), storedTree);
    root.Transfer(transfer);
    const bool failed = transfer.HasFailed();
    return transfer.End() == bytes.size() && !failed;
}

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
    {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}
} // namespace transfer_test
