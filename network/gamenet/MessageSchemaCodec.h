#pragma once
// Converts between Lua tables and message payloads by the schemas that scripts register under
// message ids (see FieldSpecParser.h for the field-spec syntax and MessageSchema.h for the types).
// Main thread only: the codec holds one encoding buffer and one decoding cursor.
#include <cstdint>
#include <memory>
#include <string>
#include <lua.h>
#include <unordered_map>
#include <vector>
#include "network/gamenet/MessageSchema.h"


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
    // Gives each distinct field name of the schema a slot (FieldSpec::key_slot) and a codec-wide id.
    void AssignKeySlots(MessageSchema& schema, std::vector<FieldSpec>& fields,
                        std::unordered_map<std::string, int>& slots);
    static int NestingDepth(const std::vector<FieldSpec>& fields);
    // Lua stack slots an encoding or decoding of the schema takes at most: its field names, each
    // level of nesting a key, a record and a list element, plus the key table and the message.
    static int StackNeed(const MessageSchema& schema) { return int(schema.key_ids.size()) + 3 * schema.depth + 8; }
    // Pushes this codec's table of interned field names (kept in L's registry) and returns its index.
    int PushKeyTable(lua_State* L);
    // Pushes the key table and then the schema's field names in slot order; returns the key table's
    // index (the names follow it).
    int PushKeys(lua_State* L, const MessageSchema& schema);
    void PushKey(lua_State* L, const FieldSpec& field) { lua_pushvalue(L, m_KeysBase + field.key_slot); }
    bool EncodeFields(lua_State* L, const std::vector<FieldSpec>& fields);
    // The value on top as a Width-byte integer (1, 2, 4 or 8).
    template <uint32_t Width> bool EncodeInteger(lua_State* L);
    bool EncodeFloat(lua_State* L);
    bool EncodeString(lua_State* L, const FieldSpec& field);
    bool EncodeList(lua_State* L, const FieldSpec& field);
    // Every write into the buffer checks its room first; an overflow is logged.
    bool HasRoom(uint32_t count);
    bool Write(const void* bytes, uint32_t count);
    bool DecodeFields(lua_State* L, const std::vector<FieldSpec>& fields);
    bool DecodeList(lua_State* L, const FieldSpec& field);

    std::unordered_map<uint32_t, MessageSchema> m_Schemas;
    std::unique_ptr<uint8_t[]> m_Buffer;
    uint8_t* m_WritePos = nullptr;
    const uint8_t* m_ReadPos = nullptr;
    int32_t m_Length = 0;  // encoding: bytes written; decoding: bytes left
    uint32_t m_EmptyElementBudget = 0;
    std::unordered_map<std::string, int> m_KeyIds;  // field name -> codec-wide id, from 1
    std::vector<std::string> m_KeyNames;            // by id - 1
    int m_KeysBase = 0;  // stack index of the first field name while encoding or decoding
    int64_t m_Serial = 0;          // tells this codec's key table from one a former codec left behind
};

// A Lua number at index converted to uint32, a fraction truncated toward zero (integers wrap).
uint32_t LuaValueToUint32(lua_State* L, int index);
