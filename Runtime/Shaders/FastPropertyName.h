#pragma once
// Shader property names as 32-bit ids. One process-wide table interns the texts: FastPropertyName::Init
// turns a text into an id once, GetName turns an id back into text for messages. The top two bits of an
// id tell its range: 00 names registered at run time (0, 1, 2, ... in order of first registration; 0 is
// the empty text), 01 built-in vector parameters, 10 built-in matrix parameters, 11 built-in textures;
// the low 30 bits of a built-in id index the device's built-in tables. -1 is "not initialised".
//
// The built-in tables belong to the graphics device; it installs them with SetBuiltinPropertyNameTables
// before FastPropertyName::StaticInitialize. Without them no name is built-in.
//
// Init and GetName may be called from any thread once the table exists; names initialised before that
// are queued and resolved, in order, by StaticInitialize.
#include <cstdint>

enum FastPropertyNameRange : uint32_t
{
    kFastPropertyBuiltinVectorBit = 0x40000000u,
    kFastPropertyBuiltinMatrixBit = 0x80000000u,
    kFastPropertyBuiltinTextureBits = 0xC0000000u,
    kFastPropertyBuiltinMask = 0xC0000000u,
    kFastPropertyIndexMask = 0x3FFFFFFFu,
};

inline constexpr const char kFastPropertyNoninitName[] = "<noninit>";

struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Sets the id of the text ("<noninit>" gives -1). Before the table exists the request is queued.
    void Init(const char* name);
    // The id of the text; the table must exist.
    static int32_t InitId(const char* name);
    // The text of the id; "<noninit>" for ids no table knows. Valid until StaticCleanup.
    const char* GetName() const { return GetName(index); }
    static const char* GetName(int32_t id);
    // The registered or built-in name whose ComputePropertyNameHash is hash (the last in text order on a
    // collision), or -1.
    void InitFromHash(uint32_t hash);

    bool IsValid() const { return index != -1; }
    // Built-in ids have either of the two top bits set (and are not -1).
    bool IsBuiltin() const
    {
        return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyBuiltinMask) != 0;
    }
    bool IsBuiltinVector() const { return IsBuiltinKind(kFastPropertyBuiltinVectorBit); }
    bool IsBuiltinMatrix() const { return IsBuiltinKind(kFastPropertyBuiltinMatrixBit); }
    bool IsBuiltinTexture() const { return IsBuiltinKind(kFastPropertyBuiltinTextureBits); }
    int32_t BuiltinIndex() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(index) & kFastPropertyIndexMask);
    }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }

    // Create and destroy the table (engine start-up and shut-down).
    static void StaticInitialize();
    static void StaticCleanup();
    static bool IsTableCreated();

  private:
    bool IsBuiltinKind(uint32_t bits) const
    {
        return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyBuiltinMask) == bits;
    }
};
static_assert(sizeof(FastPropertyName) == 4);

// The 28-bit hash of a name text (CRC-32, low 28 bits; the empty text hashes to 0).
uint32_t ComputePropertyNameHash(const char* name);

// The device's built-in parameter tables as the name table sees them: lookups by text (true and the
// index on a match) and names by index (null outside the table).
struct BuiltinPropertyNameTables
{
    bool (*findVector)(const char* name, int* index) = nullptr;
    bool (*findMatrix)(const char* name, int* index) = nullptr;
    bool (*findTexture)(const char* name, int* index) = nullptr;
    const char* (*vectorName)(int index) = nullptr;
    const char* (*matrixName)(int index) = nullptr;
    const char* (*textureName)(int index) = nullptr;
};
// Installs the tables (null: none) and returns the previous ones. Set before StaticInitialize.
const BuiltinPropertyNameTables* SetBuiltinPropertyNameTables(const BuiltinPropertyNameTables* tables);
