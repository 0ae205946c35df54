// Fuzz entry point of the schema codec's decoder. The first input byte picks one of a fixed set of
// schemas, the rest is the payload. A decoded message must encode again, and that encoding must
// decode and encode to the same bytes; the Lua stack must be as it was. Every input gets a new Lua
// state and codec: nothing carries over from one input to the next (a finding reproduces from its
// input alone) and memory does not grow across inputs. Log lines are discarded.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "network/gamenet/MessageSchemaCodec.h"
#include "network/gamenet/Tests/CodecLuaBinding.h"
#include "network/tools/GameTool.h"

namespace
{
const char kCodecFuzzSchemas[] = R"~(
proto = {Item = {"id__I", "n__H", "name__s"}, Deep = {"a__c", "l__T__x@f##y@U(Item)", "z__L"}}
codec = gamenet_codec()
assert(codec:register(0, {}))
assert(codec:register(1, {"a__C", "b__c", "c__H", "d__h", "e__I", "f__i", "g__L", "h__l", "i__f", "j__s"}))
assert(codec:register(2, {"items__T__it@U(Item)##k@s", "deep__D(Deep)"}))
assert(codec:register(3, {"l__T__e@D", "x__T__a@T"}))
assert(codec:register(4, {"f__f", "d__D(Deep)"}))
assert(codec:register(5, {"s__s", "t__s", "u__T__v@C", "w__Z"}))
assert(codec:register(6, {"p__U(Item)", "q__T__r@c##s@s"}))
assert(codec:register(7, {"h__h", "v__s", "w__T__a@I##b@D(Item)"}))
)~";
// Schema 3 holds records that take no bytes; decoding them is slow, so it gets one id of eight.
const int kCodecFuzzSchemaCount = 8;

struct CodecFuzzInput
{
    MessageSchemaCodec* codec;
    uint32_t msgId;
    const uint8_t* payload;
    int32_t length;
};

// Stack on entry: the input (light user data). Slots 2 and 3 become the net id and message id that
// Encode reads; the decoded table lands in slot 4.
int CodecFuzzOne(lua_State* L)
{
    const CodecFuzzInput* input = static_cast<const CodecFuzzInput*>(lua_touserdata(L, 1));
    lua_pushinteger(L, 1);
    lua_pushinteger(L, input->msgId);
    if (!input->codec->Decode(L, input->msgId, input->payload, input->length))
    {
        if (lua_gettop(L) != 3)
            abort();
        return 0;
    }
    if (lua_gettop(L) != 4 || !lua_istable(L, 4))
        abort();
    if (!input->codec->Encode(L))
        return 0;  // a decoded message larger than the encoding buffer
    std::vector<uint8_t> first(input->codec->GetBuffer(), input->codec->GetBuffer() + input->codec->GetLength());
    lua_settop(L, 3);
    if (!input->codec->Decode(L, input->msgId, first.data(), int32_t(first.size())) && !first.empty())
        abort();
    if (first.empty())
        return 0;
    if (!input->codec->Encode(L) || size_t(input->codec->GetLength()) != first.size() ||
        memcmp(input->codec->GetBuffer(), first.data(), first.size()) != 0)
        abort();
    return 0;
}
}

namespace
{
void DiscardCodecFuzzLog(const char*)
{
}

// A Lua state with the base library, the codec binding and the schemas above.
class CodecFuzzState
{
public:
    CodecFuzzState() : L(luaL_newstate())
    {
        if (L == nullptr)
            abort();
        luaL_requiref(L, "_G", &luaopen_base, 1);
        lua_pop(L, 1);
        CodecLuaBinding::Open(L);
        if (luaL_dostring(L, kCodecFuzzSchemas) != LUA_OK)
            abort();
        lua_getglobal(L, "codec");
        codec = static_cast<MessageSchemaCodec*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    ~CodecFuzzState() { lua_close(L); }
    CodecFuzzState(const CodecFuzzState&) = delete;
    CodecFuzzState& operator=(const CodecFuzzState&) = delete;

    lua_State* L;
    MessageSchemaCodec* codec = nullptr;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (qev_tool_set_logger(&DiscardCodecFuzzLog), true);
    (void)quiet;
    if (size < 1 || size > 0x7FFFFFFF)
        return 0;
    CodecFuzzState state;
    lua_State* L = state.L;
    CodecFuzzInput input = {state.codec, uint32_t(data[0] % kCodecFuzzSchemaCount), data + 1, int32_t(size - 1)};
    lua_pushcfunction(L, &CodecFuzzOne);
    lua_pushlightuserdata(L, &input);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
        abort();
    if (lua_gettop(L) != 0)
        abort();
    return 0;
}
