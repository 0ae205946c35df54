#pragma once
// The whole bytes of a resource file, read at once (label Resource, 16-byte aligned). A file that
// cannot be read completely, or that is too large for the 32-bit size, leaves the image empty (no
// buffer) and logs "Resource image couldn't be loaded completely".
#include <cstdint>
#include <string_view>

class ResourceImage
{
  public:
    explicit ResourceImage(std::string_view path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    bool IsLoaded() const { return m_Data != nullptr; }

  private:
    uint8_t* m_Data;
    uint32_t m_Size;
};
