#pragma once
// The stored fields of a script instance: for each class level from the first below the engine's script
// base classes down to the instance's class, the serializable fields in declaration order. A field is
// serializable when it is an instance field, not marked non-serialized, not constant or read-only, and
// public or carrying VelmoEngine.SerializeField. Stored kinds: bool, char and the 8- and 16-bit integers
// (each aligned after), 32- and 64-bit integers, float, double, string, references to engine objects (as
// object references), the engine's value types (Vector2, Vector3, Vector4, Quaternion, Color, Color32, Rect,
// Bounds, Matrix4x4: in the engine's own stored forms; Vector2Int, Vector3Int, RectInt, BoundsInt,
// LayerMask, PropertyName: in the forms of ScriptIntValues.h), VelmoEngine.RectOffset (its four insets),
// VelmoEngine.AnimationCurve and VelmoEngine.Gradient (their engine values), the immediate-mode GUI
// module's style class while the module is loaded (ScriptGUIStyle.h), nested objects of serializable
// classes of the game's assemblies (their fields under a node of the class's name, at most 8 levels deep),
// and one-dimensional arrays of the value kinds, the engine value types, strings, engine object references
// and nested objects. Fields of other kinds are left out.
//
// A field that a safe read does not find under its name is looked for under the names its
// VelmoEngine.Serialization.FormerlySerializedAsAttribute attributes give, in their order.
//
// A class implementing VelmoEngine.ISerializationCallbackReceiver hears "OnBeforeSerialize" before its
// fields are written and "OnAfterDeserialize" after they are read; nested objects and array elements too.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>
#include "Platform/Korlex/ClassRegistry.h"
#include "Runtime/Mono/ScriptAnimationCurve.h"
#include "Runtime/Mono/ScriptGUIStyle.h"
#include "Runtime/Mono/ScriptGradient.h"
#include "Runtime/Mono/ScriptIntValues.h"
#include "Runtime/Mono/ScriptRectOffset.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/Transfer/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/CRC32.h"

// A stored field given by value: a script component written without its class (the data writer writes
// script components from a declared field list).
struct DeclaredScriptField
{
    enum Kind
    {
        kBool,
        kInt,
        kFloat,
        kString,
        kVector2,
        kVector3,
        kVector4,
        kQuaternion,
        kColor,
        kVector2Int,
        kVector3Int,
        kRectInt,
        kBoundsInt,
        kLayerMask,
        kPropertyName,
    };
    core::string name;
    Kind kind = kInt;
    double number = 0.0;
    // The text of a string and the name of a property name.
    core::string text;
    // The components of the vector kinds, the quaternion (x, y, z, w) and the colour (r, g, b, a).
    float components[4] = {};
    // The components of the integer kinds: the vectors, the rectangle (x, y, width, height), the box
    // (position x, y, z, then size x, y, z), the layer mask's bits (as a 32-bit pattern).
    int32_t integers[6] = {};
};

// "name:kind:value" with the kinds "bool" (true/false), "int", "float", "string" (the rest of the text),
// "vector2", "vector3", "vector4", "quaternion" and "color" (their components separated by commas),
// "vector2int", "vector3int", "rectint" and "boundsint" (their integers separated by commas), "layermask"
// (one 32-bit mask, decimal or 0x-hexadecimal) and "propertyname" (the name, the rest of the text); false
// with the reason otherwise.
bool ParseDeclaredScriptField(const char* text, DeclaredScriptField& field, core::string& error);

bool IsSerializableScriptField(const Korlex::FieldInfo& field);
// Whether the class is an engine object class (derives from VelmoEngine.Object): such fields are stored as
// object references.
bool IsEngineObjectClass(const Korlex::Class* klass);
// The instance id of the engine object behind a managed engine object; 0 for null or unbound.
int ScriptFieldReferenceInstanceID(Korlex::Object* managed);
// The managed object that stands for the engine object of the id in a field of the class: a script
// component's instance or the object's wrapper; null when it is missing or of another class.
Korlex::Object* ScriptFieldReferenceTarget(Object* object, const Korlex::Class* fieldClass);
// The instance's class levels whose fields are stored, outermost base first.
std::vector<const Korlex::Class*> ScriptFieldClassLevels(const Korlex::Class* klass);
// Whether a class field holds a nested object stored by value: a serializable class of the game's
// assemblies (not the corlib's), neither abstract nor an interface, no delegate, no engine object, and not
// the class that declares the field.
bool IsNestedScriptFieldClass(const Korlex::Class* fieldClass, const Korlex::Class* declaringClass);
// Nested objects stop at this depth; the first time a transfer reaches it the depth warning is logged.
inline constexpr int kScriptFieldDepthLimit = 8;
void ReportScriptFieldDepthLimit(const Korlex::Class* declaringClass, const char* fieldName);
// Lets every field report the depth limit again (each reports once otherwise).
void ForgetScriptFieldDepthReports();
// The serialization callbacks of a class implementing VelmoEngine.ISerializationCallbackReceiver.
void CallScriptSerializationCallback(Korlex::Object* instance, bool beforeSerialize);
// A new object of the class without its constructor (a nested object read into a null field).
Korlex::Object* NewNestedScriptObject(Korlex::Class* klass);

// Lists (the corlib's List`1): the element class of a list class (null for other classes), a list's
// items array and count, and a list holding the array's first count elements (the given list, or a new
// one when it is null; null when no list can be made).
Korlex::Class* ScriptFieldListElementClass(const Korlex::Class* klass);
Korlex::Array* ScriptFieldListItems(Korlex::Object* list);
int ScriptFieldListCount(Korlex::Object* list);
Korlex::Object* ScriptFieldStoreList(Korlex::Object* list, Korlex::Class* listClass, Korlex::Array* items,
                                     int count);

// The class whose stored kind a value of the class takes: an enumeration's underlying integer class (null,
// with the "Unsupported enum type" error, for 64-bit ones), any other class itself.
const Korlex::Class* ScriptFieldStoredValueClass(const Korlex::FieldInfo& field, const Korlex::Class* klass);

// Whether the class is VelmoEngine.RectOffset (stored as its record's four insets) or
// VelmoEngine.AnimationCurve (stored as its engine curve).
bool IsScriptRectOffsetClass(const Korlex::Class* klass);
bool IsScriptAnimationCurveClass(const Korlex::Class* klass);
bool IsScriptGradientClass(const Korlex::Class* klass);
// Whether the class is the immediate-mode GUI module's style class (never while the module is not loaded).
bool IsScriptGUIStyleClass(const Korlex::Class* klass);

// Fixed buffers: a field carrying the corlib's FixedBufferAttribute, and the element class of its
// structure (the class of its "FixedElementField"; null when it has none).
bool IsScriptFixedBufferField(const Korlex::FieldInfo& field);
const Korlex::Class* ScriptFixedBufferElementClass(const Korlex::Class* bufferClass);

// The engine value types that script fields store in the engine's own forms.
enum class BuiltinScriptValue
{
    kNone,
    kVector2,
    kVector3,
    kVector4,
    kQuaternion,
    kColor,
    kColor32,
    kRect,
    kBounds,
    kMatrix4x4,
    kVector2Int,
    kVector3Int,
    kRectInt,
    kBoundsInt,
    kLayerMask,
    kPropertyName,
};
BuiltinScriptValue GetBuiltinScriptValue(const Korlex::Class* klass);
// The former names of a field (its FormerlySerializedAs attributes, in order).
std::vector<core::string> GetScriptFieldFormerNames(const Korlex::FieldInfo& field);

template <class TransferFunction>
void TransferScriptObjectFields(TransferFunction& transfer, Korlex::Object* instance, int depth);
template <class TransferFunction>
void TransferScriptClassFields(TransferFunction& transfer, Korlex::Object* base, const Korlex::Class* klass,
                               int depth);

// A value of a serializable structure held in place by a field: stored as a node of its class's name
// holding its fields (structures do not count toward the depth limit).
struct ScriptNestedValue
{
    // A default-made value (an element being read) holds zeroed storage of the element class of the
    // current ScriptNestedElementScope.
    ScriptNestedValue();
    ScriptNestedValue(void* data, const Korlex::Class* klass, int depth)
        : data(data), klass(klass), depth(depth)
    {
    }
    void* data = nullptr;
    const Korlex::Class* klass = nullptr;
    int depth = 0;
    std::shared_ptr<std::vector<uint8_t>> storage;
};

template <> struct SerializeTraits<ScriptNestedValue>
{
    static const char* GetTypeString(const ScriptNestedValue* data)
    {
        return data != nullptr && data->klass != nullptr ? data->klass->name : "";
    }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 0;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction>
    static void Transfer(ScriptNestedValue& data, TransferFunction& transfer)
    {
        if (data.klass == nullptr || data.data == nullptr)
            return;
        // The structure's field offsets count the object header, as in its box.
        auto* base =
            reinterpret_cast<Korlex::Object*>(static_cast<char*>(data.data) - Korlex::kObjectHeaderSize);
        TransferScriptClassFields(transfer, base, data.klass, data.depth);
    }
};

// A nested object held by a field or an array element: stored as a node of its class's name holding its
// fields. A null object is written as a fresh one and read into a new one.
struct ScriptNestedObject
{
    ScriptNestedObject();
    ScriptNestedObject(Korlex::Object* object, Korlex::Class* klass, int depth)
        : object(object), klass(klass), depth(depth)
    {
    }
    Korlex::Object* object = nullptr;
    Korlex::Class* klass = nullptr;
    int depth = 0;
};

// The element class and depth that default-made elements of a nested-object array take (set around the
// array's transfer; transfers of one thread do not interleave).
struct ScriptNestedElementScope
{
    ScriptNestedElementScope(Korlex::Class* klass, int depth);
    ~ScriptNestedElementScope();
    ScriptNestedElementScope(const ScriptNestedElementScope&) = delete;
    ScriptNestedElementScope& operator=(const ScriptNestedElementScope&) = delete;
    Korlex::Class* previousClass;
    int previousDepth;
};

template <> struct SerializeTraits<ScriptNestedObject>
{
    static const char* GetTypeString(const ScriptNestedObject* data)
    {
        return data != nullptr && data->klass != nullptr ? data->klass->name : "";
    }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinByteSize = 0;
    static constexpr bool kIsMemcpyable = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = false;
    template <class TransferFunction>
    static void Transfer(ScriptNestedObject& data, TransferFunction& transfer)
    {
        if (data.klass == nullptr)
            return;
        if (data.object == nullptr)
            data.object = NewNestedScriptObject(data.klass);
        TransferScriptObjectFields(transfer, data.object, data.depth);
    }
};

namespace ScriptFieldTransferInternals
{
template <class T> struct ValueKind
{
    using Type = T;
};

// Calls visit(ValueKind<T>{}) with the C++ type of a stored value kind (bool, char, the integers, float,
// double); false for the other kinds.
template <class Visit> bool VisitValueKind(Korlex::ElementType type, Visit&& visit)
{
    switch (type)
    {
    case Korlex::kElementBoolean:
        visit(ValueKind<bool>{});
        return true;
    case Korlex::kElementU1:
        visit(ValueKind<uint8_t>{});
        return true;
    case Korlex::kElementI1:
        visit(ValueKind<int8_t>{});
        return true;
    case Korlex::kElementI2:
        visit(ValueKind<int16_t>{});
        return true;
    case Korlex::kElementU2:
    case Korlex::kElementChar:
        visit(ValueKind<uint16_t>{});
        return true;
    case Korlex::kElementI4:
        visit(ValueKind<int32_t>{});
        return true;
    case Korlex::kElementU4:
        visit(ValueKind<uint32_t>{});
        return true;
    case Korlex::kElementI8:
        visit(ValueKind<int64_t>{});
        return true;
    case Korlex::kElementU8:
        visit(ValueKind<uint64_t>{});
        return true;
    case Korlex::kElementR4:
        visit(ValueKind<float>{});
        return true;
    case Korlex::kElementR8:
        visit(ValueKind<double>{});
        return true;
    default:
        return false;
    }
}

// Calls visit(ValueKind<T>{}) with the engine type that stores a value of the class; false for other
// classes. The managed values have the engine types' layouts.
template <class Visit> bool VisitBuiltinValue(const Korlex::Class* klass, Visit&& visit)
{
    switch (GetBuiltinScriptValue(klass))
    {
    case BuiltinScriptValue::kVector2:
        visit(ValueKind<Vector2f>{});
        return true;
    case BuiltinScriptValue::kVector3:
        visit(ValueKind<Vector3f>{});
        return true;
    case BuiltinScriptValue::kVector4:
        visit(ValueKind<Vector4f>{});
        return true;
    case BuiltinScriptValue::kQuaternion:
        visit(ValueKind<Quaternionf>{});
        return true;
    case BuiltinScriptValue::kColor:
        visit(ValueKind<ColorRGBAf>{});
        return true;
    case BuiltinScriptValue::kColor32:
        visit(ValueKind<ColorRGBA32>{});
        return true;
    case BuiltinScriptValue::kRect:
        visit(ValueKind<Rectf>{});
        return true;
    case BuiltinScriptValue::kBounds:
        visit(ValueKind<AABB>{});
        return true;
    case BuiltinScriptValue::kMatrix4x4:
        visit(ValueKind<Matrix4x4f>{});
        return true;
    case BuiltinScriptValue::kVector2Int:
        visit(ValueKind<ScriptInt2>{});
        return true;
    case BuiltinScriptValue::kVector3Int:
        visit(ValueKind<ScriptInt3>{});
        return true;
    case BuiltinScriptValue::kRectInt:
        visit(ValueKind<ScriptRectInt>{});
        return true;
    case BuiltinScriptValue::kBoundsInt:
        visit(ValueKind<ScriptBoundsInt>{});
        return true;
    case BuiltinScriptValue::kLayerMask:
        visit(ValueKind<ScriptLayerMask>{});
        return true;
    case BuiltinScriptValue::kPropertyName:
        visit(ValueKind<ScriptPropertyName>{});
        return true;
    case BuiltinScriptValue::kNone:
        break;
    }
    return false;
}

template <class T, class TransferFunction>
void TransferValueAt(TransferFunction& transfer, void* address, const char* name)
{
    T value;
    std::memcpy(&value, address, sizeof(T));
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            std::memcpy(address, &value, sizeof(T));
}

template <class TransferFunction>
void TransferStringAt(TransferFunction& transfer, void* address, const char* name)
{
    auto** slot = static_cast<Korlex::String**>(address);
    core::string value(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        value = ScriptingStringToCoreString(*slot);
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField())
            *slot = ScriptingStringNewWithLength(value.c_str(), value.size());
}

// The array a field holds (an array field's array, a list's items array) and the number of elements in use
// (the array's length, a list's count); -1 when the field holds none. Reads put a new array in the holder.
struct ScriptArrayHolder
{
    Korlex::Array* array = nullptr;
    int length = -1;
};

// Makes the array a read put in the holder: the holder's own when its length is the count, else a new one.
inline Korlex::Array* ArrayForRead(ScriptArrayHolder& holder, Korlex::Class* elementClass, size_t count)
{
    if (holder.array != nullptr && holder.length == static_cast<int>(count) &&
        ScriptingArrayLength(holder.array) == static_cast<int>(count))
        return holder.array;
    return ScriptingArrayNew(elementClass, static_cast<int64_t>(count));
}

// An array of values (one-dimensional): stored as a "vector" of its elements.
template <class T, class TransferFunction>
void TransferArrayAt(TransferFunction& transfer, ScriptArrayHolder& holder, const char* name,
                     Korlex::Class* elementClass)
{
    dynamic_array<T> values(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        const int length = holder.array != nullptr ? std::max(holder.length, 0) : 0;
        values.resize_initialized(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
        {
            if constexpr (std::is_same_v<T, core::string>)
                values[i] = ScriptingStringToCoreString(ScriptingArrayGetString(holder.array, i));
            else
                std::memcpy(&values[i], ScriptingArrayElementAddress(holder.array, i, sizeof(T)), sizeof(T));
        }
    }
    transfer.Transfer(values, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        Korlex::Array* array = ArrayForRead(holder, elementClass, values.size());
        for (size_t i = 0; array != nullptr && i < values.size(); ++i)
        {
            if constexpr (std::is_same_v<T, core::string>)
                ScriptingArraySetString(array, static_cast<int>(i),
                                        ScriptingStringNewWithLength(values[i].c_str(), values[i].size()));
            else
                std::memcpy(ScriptingArrayElementAddress(array, static_cast<int>(i), sizeof(T)), &values[i],
                            sizeof(T));
        }
        holder = ScriptArrayHolder{array, array != nullptr ? static_cast<int>(values.size()) : -1};
    }
}

// An array of engine object references: stored as a "vector" of object references.
template <class TransferFunction>
void TransferReferenceArrayAt(TransferFunction& transfer, ScriptArrayHolder& holder, const char* name,
                              Korlex::Class* elementClass)
{
    dynamic_array<PPtr<Object>> references(kMemTempAlloc);
    const int length = holder.array != nullptr ? std::max(holder.length, 0) : 0;
    if constexpr (!TransferFunction::IsReading())
    {
        references.resize_initialized(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            references[i].SetInstanceID(
                ScriptFieldReferenceInstanceID(ScriptingArrayGetObject(holder.array, i)));
    }
    transfer.Transfer(references, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        Korlex::Array* array = ArrayForRead(holder, elementClass, references.size());
        for (size_t i = 0; array != nullptr && i < references.size(); ++i)
            ScriptingArraySetObject(
                array, static_cast<int>(i),
                ScriptFieldReferenceTarget(ResolveTransferReference(references[i].GetInstanceID(), transfer),
                                           elementClass));
        holder = ScriptArrayHolder{array, array != nullptr ? static_cast<int>(references.size()) : -1};
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (int i = 0; i < length; ++i)
            if (references[i].GetInstanceID() !=
                ScriptFieldReferenceInstanceID(ScriptingArrayGetObject(holder.array, i)))
                ScriptingArraySetObject(
                    holder.array, i,
                    ScriptFieldReferenceTarget(
                        ResolveTransferReference(references[i].GetInstanceID(), transfer), elementClass));
    }
}

// An array of nested objects: stored as a "vector" of their nodes; read into new objects.
template <class TransferFunction>
void TransferNestedArrayAt(TransferFunction& transfer, ScriptArrayHolder& holder, const char* name,
                           Korlex::Class* elementClass, int depth)
{
    const ScriptNestedElementScope scope(elementClass, depth);
    std::vector<ScriptNestedObject> elements;
    if constexpr (!TransferFunction::IsReading())
    {
        const int length = holder.array != nullptr ? std::max(holder.length, 0) : 0;
        for (int i = 0; i < length; ++i)
            elements.emplace_back(ScriptingArrayGetObject(holder.array, i), elementClass, depth);
    }
    transfer.Transfer(elements, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        Korlex::Array* array = ArrayForRead(holder, elementClass, elements.size());
        for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
            ScriptingArraySetObject(array, static_cast<int>(i), elements[i].object);
        holder = ScriptArrayHolder{array, array != nullptr ? static_cast<int>(elements.size()) : -1};
    }
}

// The engine reference classes that script fields store through a temporary engine value: RectOffset
// (its four insets), AnimationCurve (its keys, wrap kinds and rotation order) and Gradient.
struct ScriptRectOffsetField
{
    using Value = ScriptRectOffset;
    static void Get(Korlex::Object* managed, Value& value) { value = GetScriptRectOffset(managed); }
    static Korlex::Object* Store(Korlex::Object* managed, const Value& value)
    {
        return StoreScriptRectOffset(managed, value);
    }
};

struct ScriptAnimationCurveField
{
    using Value = ScriptCurveValue;
    static void Get(Korlex::Object* managed, Value& value) { GetScriptAnimationCurve(managed, value.curve); }
    static Korlex::Object* Store(Korlex::Object* managed, const Value& value)
    {
        return StoreScriptAnimationCurve(managed, value.curve);
    }
};

struct ScriptGradientField
{
    using Value = ScriptGradientValue;
    static void Get(Korlex::Object* managed, Value& value) { GetScriptGradient(managed, value.gradient); }
    static Korlex::Object* Store(Korlex::Object* managed, const Value& value)
    {
        return StoreScriptGradient(managed, value.gradient);
    }
};

// A style: its engine value (object references to its textures and font); read styles hear
// "InternalOnAfterDeserialize".
struct ScriptGUIStyleField
{
    using Value = GUIStyle;
    static void Get(Korlex::Object* managed, Value& value) { value = GetScriptGUIStyle(managed); }
    static Korlex::Object* Store(Korlex::Object* managed, const Value& value)
    {
        return StoreScriptGUIStyle(managed, value);
    }
    static void AfterRead(Korlex::Object* managed) { CallScriptGUIStyleAfterDeserialize(managed); }
};

namespace ScriptFieldTransferInternals
{
template <class Kind> void AfterReferenceClassRead(Korlex::Object* managed)
{
    if constexpr (requires { Kind::AfterRead(managed); })
        Kind::AfterRead(managed);
}
} // namespace ScriptFieldTransferInternals

// A field of an engine reference class: stored as its engine value (a null field as the default value,
// the field left null); a read starts from the default value (a stored child that is missing keeps it)
// and makes the object when the field is null; remapping copies the value, its references remapped, back
// into the object (a null field gets a default object).
template <class Kind, class TransferFunction>
void TransferReferenceClassAt(TransferFunction& transfer, void* address, const char* name)
{
    auto** slot = static_cast<Korlex::Object**>(address);
    typename Kind::Value value;
    if constexpr (!TransferFunction::IsReading())
        Kind::Get(*slot, value);
    transfer.Transfer(value, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastField())
        {
            *slot = Kind::Store(*slot, value);
            ScriptFieldTransferInternals::AfterReferenceClassRead<Kind>(*slot);
        }
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        *slot = Kind::Store(*slot, value);
}

// An array of an engine reference class: a "vector" of engine values; reads keep the elements' objects
// (made for null elements); remapping gives null elements default objects, as it does a null field.
template <class Kind, class TransferFunction>
void TransferReferenceClassArrayAt(TransferFunction& transfer, ScriptArrayHolder& holder, const char* name,
                                   Korlex::Class* elementClass)
{
    std::vector<typename Kind::Value> values;
    if constexpr (!TransferFunction::IsReading())
    {
        const int length = holder.array != nullptr ? std::max(holder.length, 0) : 0;
        values.resize(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            Kind::Get(ScriptingArrayGetObject(holder.array, i), values[static_cast<size_t>(i)]);
    }
    transfer.Transfer(values, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        Korlex::Array* array = ArrayForRead(holder, elementClass, values.size());
        for (size_t i = 0; array != nullptr && i < values.size(); ++i)
            ScriptingArraySetObject(
                array, static_cast<int>(i),
                Kind::Store(ScriptingArrayGetObject(array, static_cast<int>(i)), values[i]));
        holder = ScriptArrayHolder{array, array != nullptr ? static_cast<int>(values.size()) : -1};
        for (size_t i = 0; array != nullptr && i < values.size(); ++i)
            ScriptFieldTransferInternals::AfterReferenceClassRead<Kind>(
                ScriptingArrayGetObject(array, static_cast<int>(i)));
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            const int index = static_cast<int>(i);
            ScriptingArraySetObject(holder.array, index,
                                    Kind::Store(ScriptingArrayGetObject(holder.array, index), values[i]));
        }
    }
}

// Calls visit(Kind{}) with the reference-class kind of the class; false for other classes.
template <class Visit> bool VisitReferenceClass(const Korlex::Class* klass, Visit&& visit)
{
    if (IsScriptRectOffsetClass(klass))
    {
        visit(ScriptRectOffsetField{});
        return true;
    }
    if (IsScriptAnimationCurveClass(klass))
    {
        visit(ScriptAnimationCurveField{});
        return true;
    }
    if (IsScriptGradientClass(klass))
    {
        visit(ScriptGradientField{});
        return true;
    }
    if (IsScriptGUIStyleClass(klass))
    {
        visit(ScriptGUIStyleField{});
        return true;
    }
    return false;
}

// A fixed-size buffer of values inside a structure: stored as a "vector" of all its elements (with the
// fixed-buffer meta flag); a read fills the buffer's first elements (as many as were stored, at most its
// capacity) and leaves the rest.
template <class T, class TransferFunction>
void TransferFixedBufferAt(TransferFunction& transfer, void* address, const char* name, size_t capacity)
{
    dynamic_array<T> values(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        values.resize_uninitialized(capacity);
        if (capacity > 0)
            std::memcpy(values.data(), address, capacity * sizeof(T));
    }
    transfer.Transfer(values, name, kFixedBufferFlag);
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastField() && !values.empty())
            std::memcpy(address, values.data(), std::min(values.size(), capacity) * sizeof(T));
}

// An array of structures: a "vector" of their nodes; a read copies the values read into the array.
template <class TransferFunction>
void TransferStructArrayAt(TransferFunction& transfer, ScriptArrayHolder& holder, const char* name,
                           Korlex::Class* elementClass, int depth)
{
    const ScriptNestedElementScope scope(elementClass, depth);
    const int size = static_cast<int>(elementClass->instanceSize - Korlex::kObjectHeaderSize);
    std::vector<ScriptNestedValue> elements;
    if constexpr (!TransferFunction::IsReading())
    {
        const int length = holder.array != nullptr ? std::max(holder.length, 0) : 0;
        for (int i = 0; i < length; ++i)
            elements.emplace_back(ScriptingArrayElementAddress(holder.array, i, size), elementClass, depth);
    }
    transfer.Transfer(elements, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastField())
            return;
        Korlex::Array* array = ArrayForRead(holder, elementClass, elements.size());
        for (size_t i = 0; array != nullptr && i < elements.size(); ++i)
            if (elements[i].data != nullptr)
                std::memcpy(ScriptingArrayElementAddress(array, static_cast<int>(i), size), elements[i].data,
                            static_cast<size_t>(size));
        holder = ScriptArrayHolder{array, array != nullptr ? static_cast<int>(elements.size()) : -1};
    }
}

// The elements of an array or list of the element class, through the holder.
template <class TransferFunction>
void TransferArrayElements(TransferFunction& transfer, ScriptArrayHolder& holder, const char* name,
                           Korlex::Class* elementClass, const Korlex::Class* declaringClass, int depth)
{
    if (elementClass == nullptr)
        return;
    if (elementClass->elementType == Korlex::kElementClass)
    {
        if (VisitReferenceClass(
                elementClass, [&](auto kind)
                { TransferReferenceClassArrayAt<decltype(kind)>(transfer, holder, name, elementClass); }))
            return;
        if (IsEngineObjectClass(elementClass))
            TransferReferenceArrayAt(transfer, holder, name, elementClass);
        else if (IsNestedScriptFieldClass(elementClass, nullptr))
        {
            if (depth + 1 >= kScriptFieldDepthLimit)
                ReportScriptFieldDepthLimit(declaringClass, name);
            else if constexpr (!TransferFunction::IsRemapPPtrTransfer())
                TransferNestedArrayAt(transfer, holder, name, elementClass, depth + 1);
        }
        return;
    }
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    if (elementClass->isEnum)
    {
        // Enumerations of 32 bits or fewer are stored as their underlying integers.
        const Korlex::Class* underlying = elementClass->elementClass;
        if (underlying != nullptr && underlying->elementType != Korlex::kElementI8 &&
            underlying->elementType != Korlex::kElementU8)
            VisitValueKind(
                underlying->elementType, [&](auto kind)
                { TransferArrayAt<typename decltype(kind)::Type>(transfer, holder, name, elementClass); });
        return;
    }
    if (elementClass->elementType == Korlex::kElementString)
        TransferArrayAt<core::string>(transfer, holder, name, elementClass);
    else if (elementClass->elementType == Korlex::kElementValueType)
    {
        if (!VisitBuiltinValue(
                elementClass, [&](auto kind)
                { TransferArrayAt<typename decltype(kind)::Type>(transfer, holder, name, elementClass); }) &&
            IsNestedScriptFieldClass(elementClass, nullptr))
            TransferStructArrayAt(transfer, holder, name, elementClass, depth + 1);
    }
    else
        VisitValueKind(
            elementClass->elementType, [&](auto kind)
            { TransferArrayAt<typename decltype(kind)::Type>(transfer, holder, name, elementClass); });
}

// An array field: a null array is stored empty; a read stores the array read into the field.
template <class TransferFunction>
void TransferArrayField(TransferFunction& transfer, void* address, const Korlex::FieldInfo& field,
                        const Korlex::Class* declaringClass, int depth)
{
    auto** slot = static_cast<Korlex::Array**>(address);
    ScriptArrayHolder holder{*slot, *slot != nullptr ? ScriptingArrayLength(*slot) : -1};
    TransferArrayElements(transfer, holder, field.name, field.type->elementClass, declaringClass, depth);
    if constexpr (TransferFunction::IsReading())
        if (holder.array != *slot && holder.length >= 0)
            *slot = holder.array;
}

// A list field (the corlib's List`1): its items in use are stored as an array; a read puts the array read
// and its count in the list (a null list field receives a new list).
template <class TransferFunction>
void TransferListField(TransferFunction& transfer, void* address, const Korlex::FieldInfo& field,
                       const Korlex::Class* declaringClass, int depth)
{
    auto** slot = static_cast<Korlex::Object**>(address);
    Korlex::Class* elementClass = ScriptFieldListElementClass(field.type);
    if (elementClass == nullptr)
        return;
    ScriptArrayHolder holder;
    if (*slot != nullptr)
        holder = ScriptArrayHolder{ScriptFieldListItems(*slot), ScriptFieldListCount(*slot)};
    TransferArrayElements(transfer, holder, field.name, elementClass, declaringClass, depth);
    if constexpr (TransferFunction::IsReading())
        if (holder.length >= 0 && (*slot == nullptr || holder.array != ScriptFieldListItems(*slot) ||
                                   holder.length != ScriptFieldListCount(*slot)))
            *slot = ScriptFieldStoreList(*slot, field.type, holder.array, holder.length);
}

// An engine object reference: stored as a PPtr of the referenced object's instance id.
template <class TransferFunction>
void TransferReferenceAt(TransferFunction& transfer, void* address, const Korlex::FieldInfo& field)
{
    auto** slot = static_cast<Korlex::Object**>(address);
    const int before = ScriptFieldReferenceInstanceID(*slot);
    PPtr<Object> reference;
    reference.SetInstanceID(before);
    transfer.Transfer(reference, field.name);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        if constexpr (TransferFunction::IsReading())
            if (!transfer.DidReadLastField())
                return;
        if (reference.GetInstanceID() != before || TransferFunction::IsReading())
            *slot = ScriptFieldReferenceTarget(ResolveTransferReference(reference.GetInstanceID(), transfer),
                                               field.type);
    }
}
} // namespace ScriptFieldTransferInternals

// One stored field of an instance (or of a nested object) at the given depth.
template <class TransferFunction>
void TransferScriptField(TransferFunction& transfer, Korlex::Object* instance, const Korlex::FieldInfo& field,
                         const Korlex::Class* declaringClass, int depth)
{
    using namespace ScriptFieldTransferInternals;
    void* address = reinterpret_cast<char*>(instance) + field.offset;
    const Korlex::Class* valueClass = ScriptFieldStoredValueClass(field, field.type);
    if (valueClass == nullptr)
        return;
    // Values narrower than four bytes are padded to four after them.
    const bool isValue = VisitValueKind(valueClass->elementType,
                                        [&](auto kind)
                                        {
                                            using T = typename decltype(kind)::Type;
                                            TransferValueAt<T>(transfer, address, field.name);
                                            if constexpr (sizeof(T) < 4)
                                                transfer.Align();
                                        });
    if (isValue)
        return;
    switch (field.type->elementType)
    {
    case Korlex::kElementValueType:
    {
        // A fixed buffer: the compiler's structure of one "FixedElementField" and the buffer's size, inside
        // a structure or class of the script (never a field of the script class itself).
        if (depth > 0 && IsScriptFixedBufferField(field))
        {
            const Korlex::Class* element = ScriptFixedBufferElementClass(field.type);
            const int elementSize = element != nullptr ? ScriptingClassArrayElementSize(element) : 0;
            if (elementSize <= 0)
                break;
            const size_t capacity = (field.type->instanceSize - Korlex::kObjectHeaderSize) / elementSize;
            if constexpr (!TransferFunction::IsRemapPPtrTransfer())
                VisitValueKind(element->elementType,
                               [&](auto kind) {
                                   TransferFixedBufferAt<typename decltype(kind)::Type>(transfer, address,
                                                                                        field.name, capacity);
                               });
            break;
        }
        bool builtin = false;
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            builtin = VisitBuiltinValue(
                field.type, [&](auto kind)
                { TransferValueAt<typename decltype(kind)::Type>(transfer, address, field.name); });
        else
            builtin = GetBuiltinScriptValue(field.type) != BuiltinScriptValue::kNone;
        if (!builtin && IsNestedScriptFieldClass(field.type, declaringClass))
        {
            ScriptNestedValue nested{address, field.type, depth + 1};
            transfer.Transfer(nested, field.name);
        }
        break;
    }
    case Korlex::kElementString:
        TransferStringAt(transfer, address, field.name);
        break;
    case Korlex::kElementClass:
        if (VisitReferenceClass(field.type, [&](auto kind)
                                { TransferReferenceClassAt<decltype(kind)>(transfer, address, field.name); }))
            break;
        if (IsEngineObjectClass(field.type))
            TransferReferenceAt(transfer, address, field);
        else if (IsNestedScriptFieldClass(field.type, declaringClass))
        {
            if (depth + 1 >= kScriptFieldDepthLimit)
            {
                ReportScriptFieldDepthLimit(declaringClass, field.name);
                break;
            }
            auto** slot = static_cast<Korlex::Object**>(address);
            ScriptNestedObject nested(*slot, field.type, depth + 1);
            transfer.Transfer(nested, field.name);
            if constexpr (TransferFunction::IsReading())
                if (transfer.DidReadLastField())
                    *slot = nested.object;
        }
        break;
    case Korlex::kElementSzArray:
        TransferArrayField(transfer, address, field, declaringClass, depth);
        break;
    case Korlex::kElementGenericInst:
        TransferListField(transfer, address, field, declaringClass, depth);
        break;
    default:
        break;
    }
}

// The stored fields of the class's levels, for an object or a value whose fields lie at their offsets
// from base (a value's data less the object header).
template <class TransferFunction>
void TransferScriptClassFields(TransferFunction& transfer, Korlex::Object* base, const Korlex::Class* klass,
                               int depth)
{
    for (const Korlex::Class* level : ScriptFieldClassLevels(klass))
        for (const Korlex::FieldInfo& field : level->fields)
        {
            if (!IsSerializableScriptField(field) || field.type == nullptr)
                continue;
            TransferScriptField(transfer, base, field, level, depth);
            if constexpr (TransferFunction::IsSafeReadTransfer())
            {
                if (transfer.DidReadLastField() || field.attributes.empty())
                    continue;
                // Not stored under its name: under a former one.
                for (const core::string& formerName : GetScriptFieldFormerNames(field))
                {
                    Korlex::FieldInfo renamed = field;
                    renamed.name = formerName.c_str();
                    TransferScriptField(transfer, base, renamed, level, depth);
                    if (transfer.DidReadLastField())
                        break;
                }
            }
        }
}

template <class TransferFunction>
void TransferScriptObjectFields(TransferFunction& transfer, Korlex::Object* instance, int depth)
{
    if (instance == nullptr)
        return;
    if constexpr (TransferFunction::IsWriting())
        CallScriptSerializationCallback(instance, true);
    TransferScriptClassFields(transfer, instance, instance->GetClass(), depth);
    if constexpr (TransferFunction::IsReading())
        CallScriptSerializationCallback(instance, false);
}

template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, Korlex::Object* instance)
{
    TransferScriptObjectFields(transfer, instance, 0);
}

// A declared value made of the first components of the field's float or integer list (as many as the
// type holds), in the type's stored form.
template <class T, class TransferFunction, class Component, size_t Count>
void TransferDeclaredValue(TransferFunction& transfer, const DeclaredScriptField& field,
                           const Component (&components)[Count])
{
    static_assert(sizeof(T) <= sizeof(components));
    T value;
    std::memcpy(&value, components, sizeof(T));
    transfer.Transfer(value, field.name.c_str());
}

// Writes the declared fields in their order, as the instance's fields of the same kinds are written.
template <class TransferFunction>
void TransferDeclaredScriptFields(TransferFunction& transfer, const std::vector<DeclaredScriptField>& fields)
{
    for (const DeclaredScriptField& field : fields)
    {
        switch (field.kind)
        {
        case DeclaredScriptField::kBool:
        {
            bool value = field.number != 0.0;
            transfer.Transfer(value, field.name.c_str());
            transfer.Align();
            break;
        }
        case DeclaredScriptField::kInt:
        {
            int32_t value = static_cast<int32_t>(field.number);
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        case DeclaredScriptField::kFloat:
        {
            float value = static_cast<float>(field.number);
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        case DeclaredScriptField::kString:
        {
            core::string value = field.text;
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        case DeclaredScriptField::kVector2:
            TransferDeclaredValue<Vector2f>(transfer, field, field.components);
            break;
        case DeclaredScriptField::kVector3:
            TransferDeclaredValue<Vector3f>(transfer, field, field.components);
            break;
        case DeclaredScriptField::kVector4:
            TransferDeclaredValue<Vector4f>(transfer, field, field.components);
            break;
        case DeclaredScriptField::kQuaternion:
            TransferDeclaredValue<Quaternionf>(transfer, field, field.components);
            break;
        case DeclaredScriptField::kColor:
            TransferDeclaredValue<ColorRGBAf>(transfer, field, field.components);
            break;
        case DeclaredScriptField::kVector2Int:
            TransferDeclaredValue<ScriptInt2>(transfer, field, field.integers);
            break;
        case DeclaredScriptField::kVector3Int:
            TransferDeclaredValue<ScriptInt3>(transfer, field, field.integers);
            break;
        case DeclaredScriptField::kRectInt:
            TransferDeclaredValue<ScriptRectInt>(transfer, field, field.integers);
            break;
        case DeclaredScriptField::kBoundsInt:
            TransferDeclaredValue<ScriptBoundsInt>(transfer, field, field.integers);
            break;
        case DeclaredScriptField::kLayerMask:
            TransferDeclaredValue<ScriptLayerMask>(transfer, field, field.integers);
            break;
        case DeclaredScriptField::kPropertyName:
        {
            ScriptPropertyName value;
            value.id = static_cast<int32_t>(PropertyNameFromString(field.text.c_str(), field.text.size()));
            transfer.Transfer(value, field.name.c_str());
            break;
        }
        }
    }
}
