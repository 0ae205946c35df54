#pragma once
// Native helpers of the Lua binding layer: the engine's small value types as Lua tables, the user data
// that stand for managed objects, script-side class chains, and thin wrappers of Lua API functions.
// Every export works on the Lua state passed in and runs on the thread that owns that state.
//
// Stack indexes may be negative (relative to the top). An index that denotes no value on the stack
// (0, a pseudo-index, or beyond the top) is treated as holding nothing: readers give their "not found"
// result, writers raise a Lua error.
#include <cstdint>

struct lua_State;

// Type codes of the value tables; each has one shared metatable per Lua state.
enum QevLuaValueType : int32_t
{
    kQevLuaVector2 = 1,
    kQevLuaVector3 = 2,
    kQevLuaVector4 = 3,
    kQevLuaQuaternion = 4,
    kQevLuaColor = 5,
};

extern "C"
{
    // Read slots 1..n of the table at the index (raw access, Lua number conversion, non-numbers give 0).
    // Return 0, or -1 with the outputs untouched when the value is not a table.
    int32_t qev_lua_check_vector2(lua_State* L, int32_t index, float* x, float* y);
    int32_t qev_lua_check_vector3(lua_State* L, int32_t index, float* x, float* y, float* z);
    int32_t qev_lua_check_vector4(lua_State* L, int32_t index, float* x, float* y, float* z, float* w);
    int32_t qev_lua_check_quaternion(lua_State* L, int32_t index, float* x, float* y, float* z, float* w);
    int32_t qev_lua_check_color(lua_State* L, int32_t index, float* r, float* g, float* b, float* a);

    // Push a new table {components...} with the type's metatable; return 1.
    int32_t qev_lua_push_vector2(lua_State* L, float x, float y);
    int32_t qev_lua_push_vector3(lua_State* L, float x, float y, float z);
    int32_t qev_lua_push_vector4(lua_State* L, float x, float y, float z, float w);
    int32_t qev_lua_push_quaternion(lua_State* L, float x, float y, float z, float w);
    int32_t qev_lua_push_color(lua_State* L, float r, float g, float b, float a);

    // Stores each value that is not NaN into slot 1..4 of the table at the index (raw access).
    // Raises a Lua error when the index does not hold a table.
    void qev_lua_set_value_fields(lua_State* L, int32_t index, float x, float y, float z, float w);

    // Pushes a new 4-byte user data holding the value, without metatable; returns its bytes.
    void* qev_lua_new_ref_userdata(lua_State* L, int32_t value);

    // Pushes the user data of a managed object: the registry metatable named typeName, or "LuaVarObject"
    // when there is none (then returns 1, else 0). With cacheFlag != 0 the user data is also stored in the
    // registry table cacheRef at the key objectId (a Lua error when cacheRef does not denote a table).
    int32_t qev_lua_push_object_userdata(lua_State* L, int32_t objectId, const char* typeName,
                                         int32_t cacheFlag, int32_t cacheRef);

    // Pushes the user data cached for the id and returns 1, or returns 0 with nothing pushed.
    int32_t qev_lua_get_cached_object(lua_State* L, int32_t objectId, int32_t cacheRef);

    // The object id of the user data at the index, following a script table's "__base" chain (the user data
    // then replaces the table in that slot); -1 when there is no object.
    int32_t qev_lua_to_object_ref(lua_State* L, int32_t index);

    // 1 when the value is a table whose metatable's "__typename" equals typeName (any when it is null).
    int32_t qev_lua_check_typename(lua_State* L, int32_t index, const char* typeName);

    // Follows "__base" to the end of the chain; 1 when the end is not nil and its metatable's "__typename"
    // equals typeName (any non-nil end when typeName is null).
    int32_t qev_lua_is_class_or_subclass(lua_State* L, int32_t index, const char* typeName);

    // Lua's string conversion in place; null (and length 0) for values that are neither strings nor numbers.
    const char* qev_lua_tolstring(lua_State* L, int32_t index, int32_t* length);

    // Pushes the bytes as a Lua string (embedded zero bytes allowed).
    void qev_lua_pushlstring(lua_State* L, const char* bytes, int32_t length);

    // Lua's raw length: strings, tables and full user data; 0 for other values.
    uint64_t qev_lua_rawlen(lua_State* L, int32_t index);

    // Loads a text chunk (a precompiled one is refused with LUA_ERRSYNTAX); pushes the function or the
    // error message; returns Lua's load status.
    int32_t qev_lua_loadbuffer(lua_State* L, const char* bytes, int32_t length, const char* chunkName);

    // Yields the running coroutine with the top resultCount values. On resume the calling C function
    // returns one value: the topmost value on the coroutine's stack then (the last value given to resume).
    int32_t qev_lua_yield(lua_State* L, int32_t resultCount);

    // Reads package.preload and drops it again, leaving the stack as it was.
    void qev_lua_get_preload(lua_State* L);
}

// Internal to the push exports: sets the shared metatable of the value type on the table at the top of
// the stack (which stays there).
void qev_lua_set_value_metatable(lua_State* L, int32_t typeCode);
