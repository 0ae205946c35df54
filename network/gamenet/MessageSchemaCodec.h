#pragma once
// Converts between Lua tables and message payloads by the schemas that scripts register under
// message ids (see FieldSpecParser.h for the field-spec syntax and MessageSchema.h for the types).
// Main thread only: the codec holds one encoding buffer and one decoding cursor.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include "network/gamenet/MessageSchema.h"

struct lua_State;

class MessageSchemaCodec
{
public:
    static constexpr uint32_t kBufferSize = 131072;
    // Most elements of records that take no bytes one decoding creates (other elements are bounded
    // by the payload's length).
#if defined(VELMO_FUZZING)
    // Same paths, far fewer tables per input: the fuzzer tries more inputs.
    static constexpr uint32_t kMaxEmptyElements = 1024;
#else
    static constexpr uint32_t kMaxEmptyElements = 65536;
#endif

    MessageSchemaCodec();

    // Reads slot 2 (message id, a number) and slot 3 (list of field specs). 1 when registered or
    // registered already (the first registration of an id wins), 0 when a spec does not parse.
    int RegisterSchema(lua_State* L);
    // Reads slot 2 (net id, a number), slot 3 (message id, a number) and slot 4 (the message table).
    // 1 with the payload in GetBuffer()/GetLength(); 0 on failure (a buffer overflow is logged).
    int Encode(lua_State* L);
    // 1 with a new table pushed on L; 0 with nothing pushed. Bytes after the last field are ignored.
    int Decode(lua_State* L, uint32_t msgId, const uint8_t* payload, int32_t length);

    const uint8_t* GetBuffer() const { return m_Buffer.get(); }
    int32_t GetLength() const { return m_Length; }
    const MessageSchema* FindSchema(uint32_t msgId) const;

private:
    void AssignKeySlots(std::vector<FieldSpec>& fields);
    static int NestingDepth(const std::vector<FieldSpec>& fields);
    // Lua stack slots an encoding or decoding of the schema takes at most: each level of nesting
    // holds a key, a record and a list element, plus the key table and the message.
    static int StackNeed(const MessageSchema& schema) { return 3 * schema.depth + 8; }
    // Pushes this codec's table of interned field names (kept in L's registry) and returns its index.
    int PushKeyTable(lua_State* L);
    void PushKey(lua_State* L, const FieldSpec& field);
    bool EncodeFields(lua_State* L, const std::vector<FieldSpec>& fields);
    bool EncodeField(lua_State* L, const FieldSpec& field);
    bool EncodeInteger(lua_State* L, uint32_t width);
    bool EncodeFloat(lua_State* L);
    bool EncodeString(lua_State* L, const FieldSpec& field);
    bool EncodeList(lua_State* L, const FieldSpec& field);
    // Every write into the buffer checks its room first; an overflow is logged.
    bool HasRoom(uint32_t count);
    bool Write(const void* bytes, uint32_t count);
    bool DecodeFields(lua_State* L, const std::vector<FieldSpec>& fields);
    bool DecodeField(lua_State* L, const FieldSpec& field);
    bool DecodeList(lua_State* L, const FieldSpec& field);

    std::unordered_map<uint32_t, MessageSchema> m_Schemas;
    std::unique_ptr<uint8_t[]> m_Buffer;
    uint8_t* m_WritePos = nullptr;
    const uint8_t* m_ReadPos = nullptr;
    int32_t m_Length = 0;  // encoding: bytes written; decoding: bytes left
    uint32_t m_EmptyElementBudget = 0;
    int m_KeyCount = 0;
    int m_KeysIndex = 0;           // stack index of the key table while encoding or decoding
    int64_t m_Serial = 0;          // tells this codec's key table from one a former codec left behind
};

// A Lua number at index converted to uint32, a fraction truncated toward zero (integers wrap).
uint32_t LuaValueToUint32(lua_State* L, int index);
