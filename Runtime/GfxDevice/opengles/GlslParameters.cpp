#include "Runtime/GfxDevice/opengles/GlslParameters.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kListEnd = 0xFFFF;
constexpr uint32_t kBufferSectionEnd = 0xFFFFFFFFu;

class Reader
{
  public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool ReadU32(uint32_t& value)
    {
        if (m_Size - m_At < 4)
            return false;
        std::memcpy(&value, m_Data + m_At, 4);
        m_At += 4;
        return true;
    }
    const uint8_t* Take(uint64_t bytes)
    {
        if (bytes > m_Size - m_At)
            return nullptr;
        const uint8_t* at = m_Data + m_At;
        m_At += static_cast<size_t>(bytes);
        return at;
    }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

bool IsMatrix(const ProgramValueParam& p)
{
    return (p.flags & kProgramParamMatrix) != 0;
}

// One float word of an element, truncated to an integer for integer types.
uint32_t Word(const ProgramValueParam& p, const uint8_t* element, int index)
{
    float value;
    std::memcpy(&value, element + index * 4, 4);
    if (p.type == kGlslParamTypeFloat)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// The words the uniform cache keeps for `count` elements: scalars and vector columns (converted), 3x3
// matrices from their 4x4 input, 4x4 matrices as they are. Empty for shapes the cache does not keep.
std::vector<uint32_t> CacheWords(const ProgramValueParam& p, const uint8_t* data, uint32_t count)
{
    std::vector<uint32_t> words;
    const uint32_t bytes = GetGlslValueElementBytes(p);
    for (uint32_t e = 0; e < count; ++e)
    {
        const uint8_t* element = data + e * bytes;
        if (!IsMatrix(p))
            for (int c = 0; c < std::max<int>(1, p.columnCount); ++c)
                words.push_back(Word(p, element, c));
        else if (p.rowCount == 3 && p.columnCount == 3)
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    words.push_back(Word(p, element, c * 4 + r));
        else if (p.rowCount == 4 && p.columnCount == 4)
            for (int i = 0; i < 16; ++i)
                words.push_back(Word(p, element, i));
        else
            return {};
    }
    return words;
}

// The bytes a constant buffer keeps for `count` elements: a single scalar or vector packed, several
// 16 bytes apart (unused words zero); 3x3 matrices as 36 bytes, 4x4 as 64.
std::vector<uint32_t> BufferWords(const ProgramValueParam& p, const uint8_t* data, uint32_t count)
{
    if (IsMatrix(p))
        return CacheWords(p, data, count);
    std::vector<uint32_t> words;
    const int columns = std::max<int>(1, p.columnCount);
    const uint32_t bytes = GetGlslValueElementBytes(p);
    for (uint32_t e = 0; e < count; ++e)
        for (int c = 0; c < (count == 1 ? columns : 4); ++c)
            words.push_back(c < columns ? Word(p, data + e * bytes, c) : 0u);
    return words;
}

bool Fail()
{
    ErrorString("GLSL: program value buffer is malformed; its remaining values were ignored");
    return false;
}
} // namespace

uint32_t GetGlslValueElementBytes(const ProgramValueParam& param)
{
    if (IsMatrix(param))
        return 64;
    return param.columnCount <= 1 ? 4 : 16;
}

bool ApplyGlslParameters(const ProgramParameterSet& params, const uint8_t* data, size_t size, uint32_t stamp,
                         GlesUniformCache& cache, GlesConstantBufferSet& constantBuffers,
                         bool bindConstantBuffers, std::vector<GfxTextureBinding>& textures)
{
    if (data == nullptr)
        return size == 0 || Fail();
    Reader reader(data, size);
    // A value list: {count << 16 | index} headers and elements up to the end marker; the elements of an
    // index the list does not have, or more than the parameter holds, make the buffer malformed.
    auto walk = [&](const dynamic_array<ProgramValueParam>& list, auto store)
    {
        for (uint32_t header; reader.ReadU32(header);)
        {
            if (header == kListEnd)
                return true;
            const uint32_t index = header & 0xFFFF, count = header >> 16;
            if (index >= list.size())
                return false;
            const ProgramValueParam& p = list[index];
            const uint32_t capacity = p.arraySize > 0 ? static_cast<uint32_t>(p.arraySize) : 1;
            const uint8_t* elements = reader.Take(uint64_t(count) * GetGlslValueElementBytes(p));
            if (elements == nullptr || count > capacity)
                return false;
            if (count > 0)
                store(index, p, elements, count);
        }
        return false;
    };
    const bool loose =
        walk(params.values,
             [&](uint32_t index, const ProgramValueParam& p, const uint8_t* elements, uint32_t count)
             {
                 std::vector<uint32_t> words = CacheWords(p, elements, count);
                 if (words.empty() || index >= cache.GetEntryCount())
                     return;
                 // Elements not given keep their cached values.
                 const uint32_t total = GlesUniformCache::FloatCount(p);
                 const float* current = cache.GetValues(index);
                 for (size_t w = words.size(); w < total; ++w)
                 {
                     uint32_t bits;
                     std::memcpy(&bits, current + w, 4);
                     words.push_back(bits);
                 }
                 words.resize(total);
                 cache.SetValue(index, p, words.data(), stamp, words.size() > 16);
             });
    if (!loose)
        return Fail();
    for (const ProgramConstantBuffer& buffer : params.constantBuffers)
    {
        const int slot = constantBuffers.FindOrCreate(static_cast<uint32_t>(buffer.name),
                                                      static_cast<uint32_t>(buffer.size));
        if (bindConstantBuffers)
            constantBuffers.SetBinding(slot, buffer.bindIndex);
        const bool ok =
            walk(buffer.values,
                 [&](uint32_t, const ProgramValueParam& p, const uint8_t* elements, uint32_t count)
                 {
                     const std::vector<uint32_t> words = BufferWords(p, elements, count);
                     if (!words.empty() && p.index >= 0)
                         constantBuffers.Write(slot, static_cast<uint32_t>(p.index), words.data(),
                                               static_cast<uint32_t>(words.size() * 4));
                 });
        if (!ok)
            return Fail();
    }
    uint32_t textureCount = 0;
    if (!reader.ReadU32(textureCount))
        return Fail();
    const uint8_t* bindings = reader.Take(uint64_t(textureCount) * sizeof(GfxTextureBinding));
    if (bindings == nullptr)
        return Fail();
    textures.resize(textureCount);
    if (textureCount > 0)
        std::memcpy(textures.data(), bindings, textureCount * sizeof(GfxTextureBinding));
    // Compute buffer pairs up to their end marker.
    for (uint32_t index;;)
    {
        if (!reader.ReadU32(index))
            return Fail();
        if (index == kBufferSectionEnd)
            break;
        if (reader.Take(4) == nullptr)
            return Fail();
    }
    return true;
}
