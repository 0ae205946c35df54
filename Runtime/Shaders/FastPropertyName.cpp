#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include <map>
#include <mutex>
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The interned texts: every text ever registered (built-in ones too) with its id, and the texts of the
// registered ids by index. Keys are copies owned by the table until StaticCleanup.
struct PropertyNameTable
{
    std::map<const char*, int32_t, TextLess> ids;
    dynamic_array<const char*> names{kMemDynamicArray};
    int32_t nextIndex = 0;
};

PropertyNameTable* gPropertyNameTable = nullptr;
ReadWriteSpinLock gPropertyNameLock;
const BuiltinPropertyNameTables* gBuiltinPropertyNameTables = nullptr;

struct PendingName
{
    FastPropertyName* name;
    std::string text; // a copy: the caller's text need not outlive the request
};
// Requests made before the table exists (names in static objects), resolved in order at start-up.
std::vector<PendingName>& PendingNames()
{
    static std::vector<PendingName> pending;
    return pending;
}

// The built-in id of a text, or -1.
int32_t FindBuiltinId(const char* text)
{
    const BuiltinPropertyNameTables* tables = gBuiltinPropertyNameTables;
    if (tables == nullptr)
        return -1;
    int index = -1;
    if (tables->findVector != nullptr && tables->findVector(text, &index))
        return static_cast<int32_t>(static_cast<uint32_t>(index) | kFastPropertyBuiltinVectorBit);
    if (tables->findMatrix != nullptr && tables->findMatrix(text, &index))
        return static_cast<int32_t>(static_cast<uint32_t>(index) | kFastPropertyBuiltinMatrixBit);
    if (tables->findTexture != nullptr && tables->findTexture(text, &index))
        return static_cast<int32_t>(static_cast<uint32_t>(index) | kFastPropertyBuiltinTextureBits);
    return -1;
}

const char* BuiltinName(const char* (*lookup)(int), uint32_t index)
{
    const char* name = lookup != nullptr ? lookup(static_cast<int>(index)) : nullptr;
    return name != nullptr ? name : kFastPropertyNoninitName;
}

void StaticInitializeCallback(void*)
{
    FastPropertyName::StaticInitialize();
}
void StaticCleanupCallback(void*)
{
    FastPropertyName::StaticCleanup();
}
RegisterRuntimeInitializeAndCleanup sPropertyNameRegistration(StaticInitializeCallback, StaticCleanupCallback,
                                                              1);
} // namespace

const BuiltinPropertyNameTables* SetBuiltinPropertyNameTables(const BuiltinPropertyNameTables* tables)
{
    const BuiltinPropertyNameTables* previous = gBuiltinPropertyNameTables;
    gBuiltinPropertyNameTables = tables;
    return previous;
}

bool FastPropertyName::IsTableCreated()
{
    return gPropertyNameTable != nullptr;
}

void FastPropertyName::Init(const char* text)
{
    if (gPropertyNameTable == nullptr)
    {
        PendingNames().push_back({this, std::string(text != nullptr ? text : kFastPropertyNoninitName)});
        return;
    }
    index = InitId(text);
}

int32_t FastPropertyName::InitId(const char* text)
{
    if (text == nullptr || gPropertyNameTable == nullptr || std::strcmp(text, kFastPropertyNoninitName) == 0)
        return -1;
    {
        ReadSpinLockScope read(gPropertyNameLock);
        auto found = gPropertyNameTable->ids.find(text);
        if (found != gPropertyNameTable->ids.end())
            return found->second;
    }
    const int32_t builtinId = FindBuiltinId(text);
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(VELMO_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, text, length + 1);

    WriteSpinLockScope write(gPropertyNameLock);
    const int32_t id = builtinId != -1 ? builtinId : gPropertyNameTable->nextIndex;
    auto inserted = gPropertyNameTable->ids.emplace(copy, id);
    if (!inserted.second)
    {
        // Another thread registered the text since the look-up above.
        VELMO_FREE(kMemShader, copy);
        return inserted.first->second;
    }
    if (builtinId == -1)
    {
        gPropertyNameTable->names.push_back(copy);
        ++gPropertyNameTable->nextIndex;
    }
    return id;
}

const char* FastPropertyName::GetName(int32_t id)
{
    if (id == -1)
        return kFastPropertyNoninitName;
    const uint32_t bits = static_cast<uint32_t>(id) & kFastPropertyBuiltinMask;
    const uint32_t low = static_cast<uint32_t>(id) & kFastPropertyIndexMask;
    const BuiltinPropertyNameTables* tables = gBuiltinPropertyNameTables;
    if (bits != 0)
    {
        if (tables == nullptr)
            return kFastPropertyNoninitName;
        if (bits == kFastPropertyBuiltinMatrixBit)
            return BuiltinName(tables->matrixName, low);
        if (bits == kFastPropertyBuiltinTextureBits)
            return BuiltinName(tables->textureName, low);
        return BuiltinName(tables->vectorName, low);
    }
    if (gPropertyNameTable == nullptr)
        return kFastPropertyNoninitName;
    ReadSpinLockScope read(gPropertyNameLock);
    return low < gPropertyNameTable->names.size() ? gPropertyNameTable->names[low] : kFastPropertyNoninitName;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    return CRC32Compute(name, std::strlen(name)) & 0x0FFFFFFFu;
}

void FastPropertyName::InitFromHash(uint32_t hash)
{
    index = -1;
    if (gPropertyNameTable == nullptr)
        return;
    ReadSpinLockScope read(gPropertyNameLock);
    for (const auto& [text, id] : gPropertyNameTable->ids)
        if (ComputePropertyNameHash(text) == hash)
            index = id;
}

void FastPropertyName::StaticInitialize()
{
    if (gPropertyNameTable != nullptr)
        return;
    gPropertyNameTable = VELMO_NEW(PropertyNameTable, kMemShader)();
    InitId(""); // id 0 is always the empty text
    std::vector<PendingName> pending;
    pending.swap(PendingNames());
    for (const PendingName& request : pending)
        request.name->index = InitId(request.text.c_str());
}

void FastPropertyName::StaticCleanup()
{
    if (gPropertyNameTable == nullptr)
        return;
    for (const auto& entry : gPropertyNameTable->ids)
        VELMO_FREE(kMemShader, const_cast<char*>(entry.first));
    VELMO_DELETE(gPropertyNameTable, kMemShader);
    gPropertyNameTable = nullptr;
}
