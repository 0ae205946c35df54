#include "Runtime/Misc/InternedString.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/CommonStrings.h"
#include "Runtime/Misc/InternedStringPool.h"

namespace InternedStringStorage
{
// The 8 bytes in front of a counted copy's characters.
struct Header
{
    int32_t refCount;
    int32_t label;
};
static_assert(sizeof(Header) == 8, "counted strings carry an 8-byte header");

Header* HeaderOf(const char* text)
{
    return reinterpret_cast<Header*>(const_cast<char*>(text) - sizeof(Header));
}

const char* Intern(const char* text, MemLabelId label)
{
    // Null and empty texts share the block's empty string.
    if (text == nullptr || text[0] == 0)
        return GetCommonEmptyString();
    const char* common = InternedStringPool::FindGlobal(text);
    if (common != nullptr)
        return common;
    size_t length = strlen(text);
    char* block = static_cast<char*>(
        MallocWithLabel(length + 1 + sizeof(Header), 16, label, kAllocateOptionNone, "", __LINE__));
    Header* header = reinterpret_cast<Header*>(block);
    header->refCount = 1;
    header->label = label.identifier;
    char* characters = block + sizeof(Header);
    memcpy(characters, text, length + 1);
    return characters;
}

bool IsCountedText(const char* text)
{
    return text != nullptr && !IsInCommonStringBlock(text);
}

void Retain(const char* text)
{
    if (IsCountedText(text))
        __atomic_add_fetch(&HeaderOf(text)->refCount, 1, __ATOMIC_SEQ_CST);
}

void Drop(const char* text)
{
    if (!IsCountedText(text))
        return;
    Header* header = HeaderOf(text);
    if (__atomic_sub_fetch(&header->refCount, 1, __ATOMIC_SEQ_CST) == 0)
        FreeWithLabel(header, MemLabelId(header->label));
}
} // namespace InternedStringStorage

InternedString::InternedString() : m_Text(GetCommonEmptyString())
{
}

InternedString::InternedString(const char* text, MemLabelId label)
    : m_Text(InternedStringStorage::Intern(text, label))
{
}

InternedString::InternedString(const InternedString& other) : m_Text(other.m_Text)
{
    InternedStringStorage::Retain(m_Text);
}

InternedString& InternedString::operator=(const InternedString& other)
{
    // Share first, then drop the old value: assigning a value to itself (or to a copy of itself) must
    // not free the text it is about to share.
    const char* text = other.m_Text;
    InternedStringStorage::Retain(text);
    InternedStringStorage::Drop(m_Text);
    m_Text = text;
    return *this;
}

InternedString::~InternedString()
{
    Release();
}

void InternedString::Create(const char* text, MemLabelId label)
{
    // The new value is made before the old one is dropped: the text may be this value's own characters.
    const char* created = InternedStringStorage::Intern(text, label);
    InternedStringStorage::Drop(m_Text);
    m_Text = created;
}

void InternedString::Release()
{
    InternedStringStorage::Drop(m_Text);
    m_Text = nullptr;
}

void InternedString::Clear()
{
    Release();
    m_Text = GetCommonEmptyString();
}

bool InternedString::IsCounted() const
{
    return InternedStringStorage::IsCountedText(m_Text);
}

int InternedString::GetRefCount() const
{
    if (!IsCounted())
        return 0;
    return __atomic_load_n(&InternedStringStorage::HeaderOf(m_Text)->refCount, __ATOMIC_SEQ_CST);
}
