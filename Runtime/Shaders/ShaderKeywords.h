#pragma once
// Shader keywords: names that select shader variants, each turned once into an index (0 to 255) by the
// process-wide ShaderKeywordMap; a ShaderKeywordSet is a 256-bit mask, bit i the keyword of index i. The
// 33 built-in keywords hold indices 0 to 32 in every run; later names get 33 and up in order of first
// registration. The map is thread-safe; sets are plain values owned by whoever holds them.
//
// A name that would be the 257th is refused: it gets kInvalidShaderKeyword, which no set can hold (an
// index of 255 would alias the real keyword registered there), and an error listing every registered name
// is logged once per refused name.
#include <cstdint>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

inline constexpr int kMaxShaderKeywords = 256;
inline constexpr int kBuiltinShaderKeywordCount = 33;
inline constexpr int32_t kInvalidShaderKeyword = -1;

// The built-in keywords in index order.
extern const char* const kBuiltinShaderKeywords[kBuiltinShaderKeywordCount];

namespace ShaderKeywordMap
{
// Creates the map with the built-in keywords (start-up); Cleanup frees it. Both are idempotent.
void Initialize();
void Cleanup();
bool IsInitialized();
// The index of the name, registering it when new; kInvalidShaderKeyword when the map is full (logged) or
// absent.
int32_t Create(const char* name);
// The name holding the index; "" when none does. Valid until Cleanup.
const char* GetName(int32_t index);
int GetCount();
} // namespace ShaderKeywordMap

struct ShaderKeywordSet
{
    uint64_t words[4] = {};

    // Indices outside 0-255 (kInvalidShaderKeyword) are ignored: no bit is set, tested or cleared.
    void Enable(int32_t index)
    {
        if (static_cast<uint32_t>(index) < kMaxShaderKeywords)
            words[index >> 6] |= uint64_t(1) << (index & 63);
    }
    void Disable(int32_t index)
    {
        if (static_cast<uint32_t>(index) < kMaxShaderKeywords)
            words[index >> 6] &= ~(uint64_t(1) << (index & 63));
    }
    bool IsEnabled(int32_t index) const
    {
        return static_cast<uint32_t>(index) < kMaxShaderKeywords && (words[index >> 6] >> (index & 63)) & 1;
    }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    int Count() const;
    friend bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
    {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
               a.words[3] == b.words[3];
    }
    friend bool operator!=(const ShaderKeywordSet& a, const ShaderKeywordSet& b) { return !(a == b); }
};
static_assert(sizeof(ShaderKeywordSet) == 32);

// Clears the set, then enables the keyword of every blank-separated word of the text (only character 32
// separates; empty pieces are skipped).
void KeywordSetFromString(const char* text, ShaderKeywordSet& set);
// The names of the set's keywords, sorted byte-wise.
void KeywordSetToNames(const ShaderKeywordSet& set, std::vector<core::string>& names);
// The sorted names joined by single blanks: the canonical text of the set.
void KeywordSetToString(const ShaderKeywordSet& set, core::string& text);
void JoinKeywordNames(const std::vector<core::string>& names, core::string& text);
void SortAndJoinKeywordNames(const std::vector<core::string>& names, core::string& text);

// What applies when a pass is set up: keywords, property values and a stencil flag.
struct ShaderPassContext
{
    int32_t value = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    uint8_t flag = 1;

    ShaderPassContext() = default;
    ShaderPassContext(const ShaderPassContext& other) { *this = other; }
    ShaderPassContext& operator=(const ShaderPassContext& other)
    {
        value = other.value;
        keywords = other.keywords;
        properties.CopyFrom(other.properties);
        flag = other.flag;
        return *this;
    }
};

// The globally enabled keywords and the global shader properties, from graphics start-up to shut-down.
extern ShaderPassContext* gSharedPassContext;
void CreateSharedPassContext();
void DestroySharedPassContext();
