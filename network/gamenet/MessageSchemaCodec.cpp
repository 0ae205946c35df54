#include "network/gamenet/MessageSchemaCodec.h"
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>
#include "network/gamenet/FieldSpecParser.h"
#include "network/gamenet/GameFrame.h"
#include "network/tools/GameTool.h"

namespace
{
// Round to nearest single as IEEE 754 does, overflow included: values from FLT_MAX plus half an
// ulp upward become infinity (a plain cast would be undefined there).
float MessageCodecToSingle(double value)
{
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
    {
        float magnitude = std::fabs(value) >= 0x1.ffffffp127 ? HUGE_VALF : FLT_MAX;
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}
}

uint32_t LuaValueToUint32(lua_State* L, int index)
{
    if (lua_isinteger(L, index))
        return static_cast<uint32_t>(lua_tointeger(L, index));
    double value = lua_tonumber(L, index);
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

MessageSchemaCodec::MessageSchemaCodec() : m_Buffer(new uint8_t[kBufferSize])
{
    static std::atomic<int64_t> serial{0};
    m_Serial = ++serial;
    m_WritePos = m_Buffer.get();
}

void MessageSchemaCodec::AssignKeySlots(MessageSchema& schema, std::vector<FieldSpec>& fields,
                                        std::unordered_map<std::string, int>& slots)
{
    for (FieldSpec& field : fields)
    {
        auto slot = slots.find(field.name);
        if (slot == slots.end())
        {
            auto id = m_KeyIds.emplace(field.name, int(m_KeyNames.size()) + 1).first;
            if (id->second > int(m_KeyNames.size()))
                m_KeyNames.push_back(field.name);
            slot = slots.emplace(field.name, int(schema.key_ids.size())).first;
            schema.key_ids.push_back(id->second);
        }
        field.key_slot = slot->second;
        AssignKeySlots(schema, field.fields, slots);
    }
}

int MessageSchemaCodec::PushKeyTable(lua_State* L)
{
    // Keyed by this codec's address; entry 0 holds its serial, since a later codec may reuse the address.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, this) == LUA_TTABLE)
    {
        bool mine = lua_rawgeti(L, -1, 0) == LUA_TNUMBER && lua_tointeger(L, -1) == m_Serial;
        lua_pop(L, 1);
        if (mine)
            return lua_gettop(L);
    }
    lua_pop(L, 1);
    lua_createtable(L, int(m_KeyNames.size()), 1);
    lua_pushinteger(L, m_Serial);
    lua_rawseti(L, -2, 0);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, this);
    return lua_gettop(L);
}

int MessageSchemaCodec::NestingDepth(const std::vector<FieldSpec>& fields)
{
    int depth = 0;
    for (const FieldSpec& field : fields)
        if (field.type == 'D' || field.type == 'U' || field.type == 'T')
            depth = std::max(depth, 1 + NestingDepth(field.fields));
    return depth;
}

int MessageSchemaCodec::PushKeys(lua_State* L, const MessageSchema& schema)
{
    // The interned names are fetched once per Lua state and kept in the key table; each encoding or
    // decoding lays its schema's names out on the stack, and every field then pushes a copy of its name.
    const int keyTable = PushKeyTable(L);
    for (int id : schema.key_ids)
    {
        if (lua_rawgeti(L, keyTable, id) == LUA_TSTRING)
            continue;
        lua_pop(L, 1);
        const std::string& name = m_KeyNames[size_t(id) - 1];
        lua_pushlstring(L, name.data(), name.size());
        lua_pushvalue(L, -1);
        lua_rawseti(L, keyTable, id);
    }
    m_KeysBase = keyTable + 1;
    return keyTable;
}

const MessageSchema* MessageSchemaCodec::FindSchema(uint32_t msgId) const
{
    auto it = m_Schemas.find(msgId);
    return it != m_Schemas.end() ? &it->second : nullptr;
}

int MessageSchemaCodec::RegisterSchema(lua_State* L)
{
    if (!lua_isnumber(L, 2) || !lua_istable(L, 3))
        return 0;
    MessageSchema schema;
    schema.msg_id = LuaValueToUint32(L, 2);

    FieldSpecParser parser(L);
    lua_Integer count = luaL_len(L, 3);
    for (lua_Integer i = 1; i <= count; ++i)
    {
        std::string spec;
        if (!parser.ReadSpecEntry(3, i, spec))
            return 0;
        FieldSpec field;
        if (parser.ParseFullSpec(spec, field) != FieldSpecParser::Result::kParsed)
            return 0;
        schema.fields.push_back(std::move(field));
    }
    if (m_Schemas.count(schema.msg_id) == 0)
    {
        std::unordered_map<std::string, int> slots;
        AssignKeySlots(schema, schema.fields, slots);
        schema.depth = NestingDepth(schema.fields);
        m_Schemas.emplace(schema.msg_id, std::move(schema));
    }
    return 1;
}

int MessageSchemaCodec::Encode(lua_State* L)
{
    if (!lua_isnumber(L, 2) || !lua_isnumber(L, 3) || !lua_istable(L, 4))
        return 0;
    uint32_t msgId = LuaValueToUint32(L, 3);
    const MessageSchema* schema = FindSchema(msgId);
    if (schema == nullptr)
        return 0;
    if (!lua_checkstack(L, StackNeed(*schema)))
        return 0;
    m_WritePos = m_Buffer.get();
    m_Length = 0;
    const int top = lua_gettop(L);
    PushKeys(L, *schema);
    lua_pushvalue(L, 4);
    bool encoded = EncodeFields(L, schema->fields);
    lua_settop(L, top);
    return encoded ? 1 : 0;
}

bool MessageSchemaCodec::HasRoom(uint32_t count)
{
    if (count <= kBufferSize - uint32_t(m_Length))
        return true;
    GameTool::Log("MessageSchemaCodec: the message does not fit the %u-byte encoding buffer", kBufferSize);
    return false;
}

bool MessageSchemaCodec::Write(const void* bytes, uint32_t count)
{
    if (!HasRoom(count))
        return false;
    memcpy(m_WritePos, bytes, count);
    m_WritePos += count;
    m_Length += int32_t(count);
    return true;
}

template <uint32_t Width> bool MessageSchemaCodec::EncodeInteger(lua_State* L)
{
    if (!HasRoom(Width))
        return false;
    // Lua's integer conversion (integers, integral floats, numeric strings), else 0; the low bits.
    int isInteger = 0;
    const lua_Integer value = lua_tointegerx(L, -1, &isInteger);
    const uint64_t bits = isInteger ? static_cast<uint64_t>(value) : 0;
    if constexpr (Width == 1)
        m_WritePos[0] = uint8_t(bits);
    else if constexpr (Width == 2)
        GameNet::StoreBigEndian16(m_WritePos, uint16_t(bits));
    else if constexpr (Width == 4)
        GameNet::StoreBigEndian32(m_WritePos, uint32_t(bits));
    else
        GameNet::StoreBigEndian64(m_WritePos, bits);
    m_WritePos += Width;
    m_Length += int32_t(Width);
    return true;
}

template bool MessageSchemaCodec::EncodeInteger<1>(lua_State* L);
template bool MessageSchemaCodec::EncodeInteger<2>(lua_State* L);
template bool MessageSchemaCodec::EncodeInteger<4>(lua_State* L);
template bool MessageSchemaCodec::EncodeInteger<8>(lua_State* L);

bool MessageSchemaCodec::EncodeFields(lua_State* L, const std::vector<FieldSpec>& fields)
{
    // The hot loop of encoding: per field its value (ordinary indexing), its bytes, one pop.
    for (const FieldSpec& field : fields)
    {
        PushKey(L, field);
        lua_gettable(L, -2);
        bool encoded = false;
        switch (field.type)
        {
            case 'C': case 'c': encoded = EncodeInteger<1>(L); break;
            case 'H': case 'h': encoded = EncodeInteger<2>(L); break;
            case 'I': case 'i': encoded = EncodeInteger<4>(L); break;
            case 'L': case 'l': encoded = EncodeInteger<8>(L); break;
            case 'f': encoded = EncodeFloat(L); break;
            case 's': encoded = EncodeString(L, field); break;
            case 'D': case 'U': encoded = lua_istable(L, -1) && EncodeFields(L, field.fields); break;
            case 'T': encoded = EncodeList(L, field); break;
            default: break;
        }
        lua_settop(L, -2);
        if (!encoded)
            return false;
    }
    return true;
}

bool MessageSchemaCodec::EncodeFloat(lua_State* L)
{
    int isNumber = 0;
    lua_Number value = lua_tonumberx(L, -1, &isNumber);
    float single = MessageCodecToSingle(isNumber ? value : 0.0);
    uint32_t bits;
    memcpy(&bits, &single, sizeof(bits));
    uint8_t bytes[4];
    GameNet::StoreBigEndian32(bytes, bits);
    return Write(bytes, 4);
}

bool MessageSchemaCodec::EncodeString(lua_State* L, const FieldSpec& field)
{
    size_t length = 0;
    const char* text = "";
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        text = lua_tolstring(L, -1, &length);
    if (length > 0xFFFF)
    {
        GameTool::Log("MessageSchemaCodec: string field '%s' of %zu bytes exceeds 65535", field.name.c_str(), length);
        return false;
    }
    uint8_t count[2];
    GameNet::StoreBigEndian16(count, uint16_t(length));
    return Write(count, 2) && Write(text, uint32_t(length));
}

bool MessageSchemaCodec::EncodeList(lua_State* L, const FieldSpec& field)
{
    if (!lua_istable(L, -1))
        return false;
    lua_Integer count = luaL_len(L, -1);
    if (count < 0 || count > 0xFFFF)
    {
        GameTool::Log("MessageSchemaCodec: list field '%s' of %lld elements exceeds 65535", field.name.c_str(),
                      static_cast<long long>(count));
        return false;
    }
    uint8_t countBytes[2];
    GameNet::StoreBigEndian16(countBytes, uint16_t(count));
    if (!Write(countBytes, 2))
        return false;
    for (lua_Integer i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, -1, i);
        bool encoded = lua_istable(L, -1) && EncodeFields(L, field.fields);
        lua_pop(L, 1);
        if (!encoded)
            return false;
    }
    return true;
}

int MessageSchemaCodec::Decode(lua_State* L, uint32_t msgId, const uint8_t* payload, int32_t length)
{
    const MessageSchema* schema = FindSchema(msgId);
    if (schema == nullptr || length < 0 || (length > 0 && payload == nullptr))
        return 0;
    if (length == 0 && !schema->fields.empty())
        return 0;
    if (!lua_checkstack(L, StackNeed(*schema)))
        return 0;
    m_ReadPos = payload;
    m_Length = length;
    m_EmptyElementBudget = kMaxEmptyElements;
    const int keyTable = PushKeys(L, *schema);
    lua_createtable(L, 0, int(schema->fields.size()));
    if (!DecodeFields(L, schema->fields))
    {
        lua_settop(L, keyTable - 1);
        return 0;
    }
    // The message takes the key table's place; the names above it go.
    lua_copy(L, -1, keyTable);
    lua_settop(L, keyTable);
    return 1;
}

bool MessageSchemaCodec::DecodeFields(lua_State* L, const std::vector<FieldSpec>& fields)
{
    // The hot loop of decoding: one dispatch per field; a scalar is a width check, its key, its value
    // and one raw set. The cursor stays in locals and is handed back around nested records and lists.
    const uint8_t* p = m_ReadPos;
    uint32_t left = uint32_t(m_Length);
    for (const FieldSpec& field : fields)
    {
        // A scalar needs its bytes before anything is read or pushed.
        uint32_t width = 0;
        auto take = [&](uint32_t size) {
            if (left < size)
                return false;
            PushKey(L, field);
            width = size;
            return true;
        };
        switch (field.type)
        {
            case 'C': if (!take(1)) return false; lua_pushinteger(L, p[0]); break;
            case 'c': if (!take(1)) return false; lua_pushinteger(L, int8_t(p[0])); break;
            case 'H': if (!take(2)) return false; lua_pushinteger(L, GameNet::LoadBigEndian16(p)); break;
            case 'h': if (!take(2)) return false; lua_pushinteger(L, int16_t(GameNet::LoadBigEndian16(p))); break;
            case 'I': if (!take(4)) return false; lua_pushinteger(L, GameNet::LoadBigEndian32(p)); break;
            case 'i': if (!take(4)) return false; lua_pushinteger(L, int32_t(GameNet::LoadBigEndian32(p))); break;
            case 'L': case 'l': if (!take(8)) return false; lua_pushinteger(L, lua_Integer(GameNet::LoadBigEndian64(p))); break;
            case 'f':
            {
                if (!take(4))
                    return false;
                const uint32_t bits = GameNet::LoadBigEndian32(p);
                float single;
                memcpy(&single, &bits, sizeof(single));
                lua_pushnumber(L, lua_Number(single));
                break;
            }
            case 's':
            {
                // The count is unsigned, as the encoder writes it: up to 65535 bytes.
                if (left < 2)
                    return false;
                const uint32_t count = GameNet::LoadBigEndian16(p);
                if (count > left - 2 || !take(2 + count))
                    return false;
                lua_pushlstring(L, reinterpret_cast<const char*>(p + 2), count);
                break;
            }
            case 'D': case 'U':
            {
                PushKey(L, field);
                lua_createtable(L, 0, int(field.fields.size()));
                m_ReadPos = p;
                m_Length = int32_t(left);
                const bool decoded = DecodeFields(L, field.fields);
                lua_rawset(L, -3);
                if (!decoded)
                    return false;
                p = m_ReadPos;
                left = uint32_t(m_Length);
                continue;
            }
            case 'T':
            {
                m_ReadPos = p;
                m_Length = int32_t(left);
                if (!DecodeList(L, field))
                    return false;
                p = m_ReadPos;
                left = uint32_t(m_Length);
                continue;
            }
            default:
                return false;
        }
        p += width;
        left -= width;
        lua_rawset(L, -3);
    }
    m_ReadPos = p;
    m_Length = int32_t(left);
    return true;
}

bool MessageSchemaCodec::DecodeList(lua_State* L, const FieldSpec& field)
{
    if (m_Length < 2)
        return false;
    // The count is unsigned, as the encoder writes it: up to 65535 elements.
    const uint32_t count = GameNet::LoadBigEndian16(m_ReadPos);
    m_ReadPos += 2;
    m_Length -= 2;
    // Elements that cannot fit the bytes left would fail anyway: refuse before building any.
    const uint64_t elementSize = FieldSpecRecordSize(field.fields);
    if (uint64_t(count) * elementSize > uint64_t(m_Length))
        return false;
    if (elementSize == 0)
    {
        if (count > m_EmptyElementBudget)
        {
            GameTool::Log("MessageSchemaCodec: list field '%s' asks for more than %u empty records", field.name.c_str(),
                          kMaxEmptyElements);
            return false;
        }
        m_EmptyElementBudget -= count;
    }

    PushKey(L, field);
    lua_createtable(L, int(count), 0);
    bool decoded = true;
    for (uint32_t i = 1; i <= count && decoded; ++i)
    {
        lua_createtable(L, 0, int(field.fields.size()));
        decoded = DecodeFields(L, field.fields);
        lua_rawseti(L, -2, i);
    }
    lua_rawset(L, -3);
    return decoded;
}
