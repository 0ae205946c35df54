// The argument readers and the overload matching rule of LuaBindingBase.
#include <cmath>
#include <cstring>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
namespace
{
constexpr const char* kValueTableNames[] = {"Vector2", "Vector3", "Vector4", "Quaternion", "Color"};
static_assert(std::size(kValueTableNames) == static_cast<size_t>(ValueTableKind::kCount));

bool IsNullableClass(const Korlex::Class* klass)
{
    const Korlex::Class* definition = klass->genericDefinition;
    return definition != nullptr && std::strcmp(definition->name, "Nullable`1") == 0 &&
           definition->nameSpace != nullptr && std::strcmp(definition->nameSpace, "System") == 0;
}

bool IsPrimitive(const Korlex::Class* klass)
{
    switch (klass->elementType)
    {
    case Korlex::kElementBoolean:
    case Korlex::kElementChar:
    case Korlex::kElementI1:
    case Korlex::kElementU1:
    case Korlex::kElementI2:
    case Korlex::kElementU2:
    case Korlex::kElementI4:
    case Korlex::kElementU4:
    case Korlex::kElementI8:
    case Korlex::kElementU8:
    case Korlex::kElementR4:
    case Korlex::kElementR8:
    case Korlex::kElementI:
    case Korlex::kElementU:
        return klass->isValueType && !klass->isEnum;
    default:
        return false;
    }
}

bool IsFloating(const Korlex::Class* klass)
{
    return klass == &Korlex::gSingleClass || klass == &Korlex::gDoubleClass;
}

// The value-table kind named by the __typename of the table at index; -1 for none of the five.
int ValueTableKindAt(lua_State* L, int index)
{
    for (int kind = 0; kind < static_cast<int>(ValueTableKind::kCount); ++kind)
        if (qev_lua_check_typename(L, index, kValueTableNames[kind]))
            return kind;
    return -1;
}

void RequireTable(lua_State* L, int index, const char* typeName)
{
    if (lua_type(L, index) != LUA_TTABLE)
        LuaBindingBase::Fail("argument %d: a %s value table was expected, got %s", index, typeName,
                             luaL_typename(L, index));
}
} // namespace

void LuaBindingBase::CheckType(lua_State* L, int index, int expectedType)
{
    const int actual = lua_type(L, index);
    if (actual != expectedType)
        Fail("argument %d: %s expected, got %s", index, lua_typename(L, expectedType), lua_typename(L, actual));
}

int64_t LuaBindingBase::CheckIntegral(lua_State* L, int index, int64_t low, uint64_t high)
{
    CheckType(L, index, LUA_TNUMBER);
    if (lua_isinteger(L, index))
    {
        const int64_t value = lua_tointeger(L, index);
        if (value < low || (value > 0 && static_cast<uint64_t>(value) > high))
            Fail("argument %d: the integer %lld does not fit the parameter's width", index,
                 static_cast<long long>(value));
        return value;
    }
    const double number = lua_tonumber(L, index);
    if (!std::isfinite(number) || number != std::floor(number))
        Fail("argument %d: the number %.17g has no integer value", index, number);
    constexpr double kTwoTo63 = 9223372036854775808.0;
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (number >= kTwoTo63)
    {
        if (number >= kTwoTo64 || static_cast<uint64_t>(number) > high)
            Fail("argument %d: the number %.17g does not fit the parameter's width", index, number);
        return static_cast<int64_t>(static_cast<uint64_t>(number));
    }
    if (number < -kTwoTo63 || static_cast<int64_t>(number) < low ||
        (number > 0 && static_cast<uint64_t>(number) > high))
        Fail("argument %d: the number %.17g does not fit the parameter's width", index, number);
    return static_cast<int64_t>(number);
}

float LuaBindingBase::CheckFloat(lua_State* L, int index)
{
    CheckType(L, index, LUA_TNUMBER);
    return static_cast<float>(lua_tonumber(L, index));
}

double LuaBindingBase::CheckDouble(lua_State* L, int index)
{
    CheckType(L, index, LUA_TNUMBER);
    return lua_tonumber(L, index);
}

bool LuaBindingBase::CheckBool(lua_State* L, int index)
{
    CheckType(L, index, LUA_TBOOLEAN);
    return lua_toboolean(L, index) != 0;
}

Korlex::String* LuaBindingBase::CheckString(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TNIL:
    case LUA_TNONE:
        return nullptr;
    case LUA_TSTRING:
    case LUA_TNUMBER: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return Korlex::NewStringFromUtf8(text, length);
    }
    case LUA_TUSERDATA:
        if (Korlex::Object* object = ObjectAt(L, index); object != nullptr && object->GetClass() == &Korlex::gStringClass)
            return static_cast<Korlex::String*>(object);
        break;
    default:
        break;
    }
    Fail("argument %d: string expected, got %s", index, luaL_typename(L, index));
}

Korlex::Array* LuaBindingBase::CheckBytes(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE)
        return nullptr;
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        Korlex::Array* array = Korlex::NewArray(&Korlex::gByteClass, static_cast<int64_t>(length));
        std::memcpy(array->Data<uint8_t>(), bytes, length);
        return array;
    }
    if (type == LUA_TUSERDATA)
    {
        Korlex::Object* object = ObjectAt(L, index);
        if (object != nullptr && object->GetClass() == Korlex::ArrayClassOf(&Korlex::gByteClass))
            return static_cast<Korlex::Array*>(object);
    }
    Fail("argument %d: a byte string expected, got %s", index, luaL_typename(L, index));
}

void* LuaBindingBase::CheckIntPtr(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TLIGHTUSERDATA || type == LUA_TUSERDATA ? lua_touserdata(L, index) : nullptr;
}

LuaVector2 LuaBindingBase::CheckVector2(lua_State* L, int index)
{
    RequireTable(L, index, "Vector2");
    LuaVector2 v{};
    qev_lua_check_vector2(L, index, &v.x, &v.y);
    return v;
}

LuaVector3 LuaBindingBase::CheckVector3(lua_State* L, int index)
{
    RequireTable(L, index, "Vector3");
    LuaVector3 v{};
    qev_lua_check_vector3(L, index, &v.x, &v.y, &v.z);
    return v;
}

LuaVector4 LuaBindingBase::CheckVector4(lua_State* L, int index)
{
    RequireTable(L, index, "Vector4");
    LuaVector4 v{};
    qev_lua_check_vector4(L, index, &v.x, &v.y, &v.z, &v.w);
    return v;
}

LuaQuaternion LuaBindingBase::CheckQuaternion(lua_State* L, int index)
{
    RequireTable(L, index, "Quaternion");
    LuaQuaternion q{};
    qev_lua_check_quaternion(L, index, &q.x, &q.y, &q.z, &q.w);
    return q;
}

LuaColor LuaBindingBase::CheckColor(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TUSERDATA)
    {
        Korlex::Object* object = ObjectAt(L, index);
        // A boxed Color32: four bytes r, g, b, a.
        if (object != nullptr && object->GetClass()->isValueType && std::strcmp(object->GetClass()->name, "Color32") == 0 &&
            object->GetClass()->instanceSize == Korlex::kObjectHeaderSize + 4)
        {
            const auto* bytes = static_cast<const uint8_t*>(Korlex::UnboxAddress(object));
            return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
        }
    }
    RequireTable(L, index, "Color");
    LuaColor c{};
    qev_lua_check_color(L, index, &c.r, &c.g, &c.b, &c.a);
    return c;
}

Korlex::Object* LuaBindingBase::CheckVar(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    switch (lua_type(L, index))
    {
    case LUA_TBOOLEAN:
        return Korlex::Box<bool>(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
        return Korlex::Box<double>(lua_tonumber(L, index));
    case LUA_TSTRING:
        return CheckString(L, index);
    case LUA_TTABLE: {
        const int kind = ValueTableKindAt(L, index);
        if (kind >= 0)
        {
            Korlex::Class* valueClass = GetValueTableClass(static_cast<ValueTableKind>(kind));
            if (valueClass != nullptr)
            {
                float components[4] = {};
                qev_lua_check_vector4(L, index, &components[0], &components[1], &components[2], &components[3]);
                return Korlex::Box(valueClass, components);
            }
        }
        // Any other table (another __typename included): an object it derives from, or a table reference.
        if (qev_lua_is_class_or_subclass(L, index, nullptr))
            return ObjectAt(L, index);
        return LuaRef::New(L, index, LuaRefKind::kTable);
    }
    case LUA_TFUNCTION:
        return LuaRef::New(L, index, LuaRefKind::kFunction);
    case LUA_TUSERDATA:
        return ObjectAt(L, index);
    case LUA_TTHREAD:
        return LuaRef::New(L, index, LuaRefKind::kThread);
    default:
        return nullptr;
    }
}

Korlex::Object* LuaBindingBase::CheckObject(lua_State* L, int index, const Korlex::Class* klass)
{
    Korlex::Object* value = CheckVar(L, index);
    if (value != nullptr && !Korlex::IsInstanceOf(value, klass))
        Fail("argument %d: %s expected, got %s", index, FullName(klass).c_str(), FullName(value->GetClass()).c_str());
    return value;
}

void* LuaBindingBase::CheckValue(lua_State* L, int index, Korlex::Class* valueClass)
{
    Korlex::Object* boxed = ObjectAt(L, index);
    if (boxed == nullptr || boxed->GetClass() != valueClass)
        Fail("argument %d: %s expected, got %s", index, FullName(valueClass).c_str(),
             boxed != nullptr ? FullName(boxed->GetClass()).c_str() : luaL_typename(L, index));
    return Korlex::UnboxAddress(boxed);
}

bool LuaBindingBase::MatchType(lua_State* L, int index, const Korlex::Class* t)
{
    if (t == &Korlex::gObjectClass)
        return true;
    const int type = lua_type(L, index);
    if (t == &Korlex::gTypeClass && type == LUA_TTABLE)
    {
        lua_getfield(L, index, Strings::kClassTypeName);
        const bool isClassTable = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isClassTable)
            return true;
    }
    if (t->IsArray() && (t->elementClass == &Korlex::gByteClass || t->elementClass == &Korlex::gCharClass))
        return type == LUA_TSTRING || type == LUA_TUSERDATA;
    switch (type)
    {
    case LUA_TNIL:
        // Nullable<T> takes nil as "no value".
        return !t->isValueType || IsNullableClass(t);
    case LUA_TBOOLEAN:
        return t == &Korlex::gBooleanClass;
    case LUA_TNUMBER:
        if (lua_isinteger(L, index))
            return t->isEnum || (IsPrimitive(t) && !IsFloating(t) && t != &Korlex::gBooleanClass);
        return IsFloating(t);
    case LUA_TSTRING:
        return t == &Korlex::gStringClass;
    case LUA_TTABLE:
        if (t == LuaRef::StaticClass(LuaRefKind::kTable) || t->IsArray())
            return true;
        if (t->isValueType)
            return qev_lua_check_typename(L, index, t->name) != 0;
        return qev_lua_is_class_or_subclass(L, index, t->name) != 0;
    case LUA_TFUNCTION:
        return t == LuaRef::StaticClass(LuaRefKind::kFunction) || (t->parent == &Korlex::gMulticastDelegateClass);
    case LUA_TUSERDATA: {
        Korlex::Object* object = ObjectAt(L, index);
        if (object == nullptr)
            Korlex::RaiseNullReference();
        return Korlex::IsAssignableFrom(t, object->GetClass());
    }
    case LUA_TTHREAD:
        return t == LuaRef::StaticClass(LuaRefKind::kThread);
    default:
        return false;
    }
}
} // namespace VelmoLua

namespace VelmoLua
{
Korlex::Object* LuaBindingBase::CheckConvert(lua_State* L, int index, Korlex::Class* klass)
{
    const Korlex::Class* numeric = klass->isEnum && klass->elementClass != nullptr ? klass->elementClass : klass;
    auto boxInteger = [&](int64_t low, uint64_t high) {
        const int64_t value = CheckIntegral(L, index, low, high);
        // Little-endian: the low bytes of the 64-bit pattern are the value of the narrower width.
        return Korlex::Box(klass, &value);
    };
    if (klass->isValueType && lua_isnil(L, index))
        Korlex::RaiseNullReference();
    switch (numeric->elementType)
    {
    case Korlex::kElementI1:
        return boxInteger(INT8_MIN, UINT8_MAX);
    case Korlex::kElementU1:
        return boxInteger(INT8_MIN, UINT8_MAX);
    case Korlex::kElementI2:
    case Korlex::kElementChar:
        return boxInteger(INT16_MIN, UINT16_MAX);
    case Korlex::kElementU2:
        return boxInteger(INT16_MIN, UINT16_MAX);
    case Korlex::kElementI4:
    case Korlex::kElementU4:
        return boxInteger(INT32_MIN, UINT32_MAX);
    case Korlex::kElementI8:
    case Korlex::kElementU8:
        return boxInteger(INT64_MIN, UINT64_MAX);
    default:
        break;
    }
    if (klass == &Korlex::gSingleClass)
        return Korlex::Box<float>(CheckFloat(L, index));
    if (klass == &Korlex::gDoubleClass)
        return Korlex::Box<double>(CheckDouble(L, index));
    if (klass == &Korlex::gBooleanClass)
        return Korlex::Box<bool>(CheckBool(L, index));
    if (klass == &Korlex::gStringClass)
        return CheckString(L, index);
    if (klass->isValueType)
    {
        Korlex::Object* value = CheckVar(L, index);
        if (value == nullptr || value->GetClass() != klass)
            Fail("argument %d: %s expected, got %s", index, FullName(klass).c_str(), luaL_typename(L, index));
        return value;
    }
    return CheckObject(L, index, klass);
}

Korlex::Array* LuaBindingBase::CheckArray(lua_State* L, int index, Korlex::Class* elementClass)
{
    index = lua_absindex(L, index);
    const int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE)
        return nullptr;
    if (type == LUA_TTABLE && !qev_lua_is_class_or_subclass(L, index, nullptr))
    {
        const size_t length = lua_rawlen(L, index);
        if (length > INT32_MAX)
            Fail("argument %d: the table is too long for an array", index);
        Korlex::Array* array = Korlex::NewArray(elementClass, static_cast<int64_t>(length));
        const int32_t elementSize = Korlex::ArrayElementSize(elementClass);
        for (size_t i = 0; i < length; ++i)
        {
            lua_rawgeti(L, index, static_cast<lua_Integer>(i + 1));
            Korlex::Object* value = CheckConvert(L, lua_gettop(L), elementClass);
            lua_pop(L, 1);
            if (elementClass->isValueType)
                std::memcpy(array->ElementAddress(static_cast<int32_t>(i), elementSize), Korlex::UnboxAddress(value),
                            static_cast<size_t>(elementSize));
            else
                Korlex::SetReference(array, static_cast<int64_t>(i), value);
        }
        return array;
    }
    Korlex::Object* object = ObjectAt(L, index);
    if (object != nullptr && object->GetClass() == Korlex::ArrayClassOf(elementClass))
        return static_cast<Korlex::Array*>(object);
    Fail("argument %d: an array of %s expected, got %s", index, FullName(elementClass).c_str(), luaL_typename(L, index));
}
} // namespace VelmoLua
