#pragma once
// The shared pixel store of Texture2D and the cube maps: every image one after another, each with its mip
// levels from the largest down. Copies of a texture share one store through its atomic reference count
// and make it private before they write (copy on write). The bytes are allocated with the store's label.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/dynamic_array.h"

class TextureData
{
  public:
    // A store of imageCount images of imageSize bytes. allocate false: the buffer stays empty;
    // fillPattern true: every byte is 0xCD.
    TextureData(MemLabelId label, int width, int height, int format, uint64_t imageSize, int imageCount,
                int mipCount, bool fillPattern, bool allocate);
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;

    // One more reference; Release drops one and frees the store with the last.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // A private copy (reference count 1) of the store and its bytes.
    TextureData* Clone() const;

    MemLabelId GetLabel() const { return m_Label; }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    uint64_t GetDataSize() const { return m_Data.size(); }
    bool HasData() const { return !m_Data.empty(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    void SetImageSize(uint64_t size) { m_ImageSize = size; }
    // Replaces the bytes with size bytes allocated with the store's label (uninitialised).
    void Reallocate(uint64_t size) { m_Data.resize_uninitialized(static_cast<size_t>(size)); }
    // Takes the bytes of the array (read from a file), leaving it with the old ones.
    void SwapBytes(dynamic_array<uint8_t>& bytes) { m_Data.swap(bytes); }

    // Byte offset of (image, mip) inside the buffer.
    uint64_t GetImageOffset(int image, int mip) const;
    uint8_t* GetImageData(int image, int mip) { return HasData() ? GetData() + GetImageOffset(image, mip) : nullptr; }

    // Only Release (and the holder of the last reference) destroys a store.
    ~TextureData();

  private:

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_Data;
    int m_Width = 0;
    int m_Height = 0;
    int m_Format = 0;
    uint64_t m_ImageSize = 0;
    int m_ImageCount = 1;
    int m_MipCount = 1;
};
