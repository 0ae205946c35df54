#include "Runtime/Mono/ScriptFieldTransfer.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/List.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonManagedClasses.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingReflection.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The vector, quaternion and colour kinds: their components, separated by commas. False with an empty error
// for the other kinds.
bool ParseDeclaredComponents(const core::string& kind, const char* value, DeclaredScriptField& field,
                             core::string& error)
{
    struct ComponentKind
    {
        const char* name;
        DeclaredScriptField::Kind kind;
        int count;
    };
    static const ComponentKind kKinds[] = {
        {"vector2", DeclaredScriptField::kVector2, 2}, {"vector3", DeclaredScriptField::kVector3, 3},
        {"vector4", DeclaredScriptField::kVector4, 4}, {"quaternion", DeclaredScriptField::kQuaternion, 4},
        {"color", DeclaredScriptField::kColor, 4},
    };
    const ComponentKind* found = nullptr;
    for (const ComponentKind& entry : kKinds)
        if (kind == entry.name)
            found = &entry;
    if (found == nullptr)
        return false;
    field.kind = found->kind;
    const char* cursor = value;
    for (int i = 0; i < found->count; ++i)
    {
        char* end = nullptr;
        errno = 0;
        const double component = std::strtod(cursor, &end);
        const char expected = i + 1 < found->count ? ',' : '\0';
        if (end == cursor || *end != expected || errno != 0 || !std::isfinite(component) ||
            std::fabs(component) > 3.4e38)
        {
            error = FormatString("a %s is %d numbers separated by commas, not \"%s\"", found->name,
                                 found->count, value);
            return false;
        }
        field.components[i] = static_cast<float>(component);
        cursor = end + (expected != '\0' ? 1 : 0);
    }
    return true;
}
// The integer kinds: their integers, separated by commas. False with an empty error for the other kinds.
bool ParseDeclaredIntegers(const core::string& kind, const char* value, DeclaredScriptField& field,
                           core::string& error)
{
    struct IntegerKind
    {
        const char* name;
        DeclaredScriptField::Kind kind;
        int count;
    };
    static const IntegerKind kKinds[] = {
        {"vector2int", DeclaredScriptField::kVector2Int, 2},
        {"vector3int", DeclaredScriptField::kVector3Int, 3},
        {"rectint", DeclaredScriptField::kRectInt, 4},
        {"boundsint", DeclaredScriptField::kBoundsInt, 6},
        {"layermask", DeclaredScriptField::kLayerMask, 1},
    };
    const IntegerKind* found = nullptr;
    for (const IntegerKind& entry : kKinds)
        if (kind == entry.name)
            found = &entry;
    if (found == nullptr)
        return false;
    field.kind = found->kind;
    // A mask is a bit pattern: any 32-bit unsigned value, also in hexadecimal.
    const bool mask = found->kind == DeclaredScriptField::kLayerMask;
    const long long low = mask ? 0 : INT32_MIN;
    const long long high = mask ? static_cast<long long>(UINT32_MAX) : INT32_MAX;
    const char* cursor = value;
    for (int i = 0; i < found->count; ++i)
    {
        char* end = nullptr;
        errno = 0;
        const long long component = std::strtoll(cursor, &end, mask ? 0 : 10);
        const char expected = i + 1 < found->count ? ',' : '\0';
        if (end == cursor || *end != expected || errno != 0 || component < low || component > high)
        {
            error = mask ? FormatString("a layermask is one 32-bit mask, not \"%s\"", value)
                         : FormatString("a %s is %d 32-bit integers separated by commas, not \"%s\"",
                                        found->name, found->count, value);
            return false;
        }
        field.integers[i] = static_cast<int32_t>(static_cast<uint32_t>(component));
        cursor = end + (expected != '\0' ? 1 : 0);
    }
    return true;
}
} // namespace

bool ParseDeclaredScriptField(const char* text, DeclaredScriptField& field, core::string& error)
{
    const char* firstColon = text != nullptr ? std::strchr(text, ':') : nullptr;
    const char* secondColon = firstColon != nullptr ? std::strchr(firstColon + 1, ':') : nullptr;
    if (secondColon == nullptr || firstColon == text)
    {
        error = "expected name:kind:value";
        return false;
    }
    field.name.assign(text, static_cast<size_t>(firstColon - text));
    const core::string kind(firstColon + 1, static_cast<size_t>(secondColon - firstColon - 1));
    const char* value = secondColon + 1;
    if (kind == "string")
    {
        field.kind = DeclaredScriptField::kString;
        field.text = value;
        return true;
    }
    if (kind == "bool")
    {
        field.kind = DeclaredScriptField::kBool;
        if (std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0)
        {
            error = "a bool is true or false";
            return false;
        }
        field.number = std::strcmp(value, "true") == 0 ? 1.0 : 0.0;
        return true;
    }
    if (kind == "propertyname")
    {
        field.kind = DeclaredScriptField::kPropertyName;
        field.text = value;
        return true;
    }
    if (ParseDeclaredComponents(kind, value, field, error) ||
        ParseDeclaredIntegers(kind, value, field, error))
        return true;
    if (!error.empty())
        return false;
    if (kind != "int" && kind != "float")
    {
        error = "unknown kind \"" + kind +
                "\" (bool, int, float, string, vector2, vector3, vector4, quaternion, color, vector2int, "
                "vector3int, rectint, boundsint, layermask, propertyname)";
        return false;
    }
    field.kind = kind == "int" ? DeclaredScriptField::kInt : DeclaredScriptField::kFloat;
    char* end = nullptr;
    errno = 0;
    field.number =
        kind == "int" ? static_cast<double>(std::strtol(value, &end, 10)) : std::strtod(value, &end);
    const bool inRange = kind == "float" ? std::isfinite(field.number)
                                         : field.number >= -2147483648.0 && field.number <= 2147483647.0;
    if (end == value || *end != '\0' || errno != 0 || !inRange)
    {
        error = "bad " + kind + " value \"" + core::string(value) + "\"";
        return false;
    }
    return true;
}

bool IsSerializableScriptField(const Korlex::FieldInfo& field)
{
    if ((field.flags & (Korlex::kFieldStatic | Korlex::kFieldNotSerialized | Korlex::kFieldInitOnly |
                        Korlex::kFieldLiteral)) != 0)
        return false;
    // The compiler's names of explicit interface members hold a '.'; dictionaries are not stored.
    if (field.name == nullptr || std::strchr(field.name, '.') != nullptr ||
        (field.type != nullptr && ScriptingClassIsGenericDictionary(field.type)))
        return false;
    constexpr uint16_t kFieldAccessMask = 0x7;
    if ((field.flags & kFieldAccessMask) == Korlex::kFieldPublic)
        return true;
    return ScriptingFieldHasAttribute(&field, VelmoEngine::SerializeField::StaticClass());
}

std::vector<const Korlex::Class*> ScriptFieldClassLevels(const Korlex::Class* klass)
{
    const Korlex::Class* stops[] = {VelmoEngine::MonoBehaviour::StaticClass(),
                                    VelmoEngine::Object::StaticClass()};
    std::vector<const Korlex::Class*> levels;
    for (const Korlex::Class* current = klass; current != nullptr; current = current->parent)
    {
        if (current == stops[0] || current == stops[1] || current->image == ScriptingGetCorlib())
            break;
        levels.insert(levels.begin(), current);
    }
    return levels;
}

bool IsEngineObjectClass(const Korlex::Class* klass)
{
    return klass != nullptr && ScriptingClassIsSubclassOf(klass, VelmoEngine::Object::StaticClass());
}

int ScriptFieldReferenceInstanceID(Korlex::Object* managed)
{
    return managed != nullptr ? ScriptingObjectGetInstanceID(managed) : 0;
}

Korlex::Object* ScriptFieldReferenceTarget(Object* object, const Korlex::Class* fieldClass)
{
    if (object == nullptr)
        return nullptr;
    auto* script = ObjectDynamicCast<MonoBehaviour>(object);
    Korlex::Object* target = script != nullptr ? script->GetInstance() : GetOrCreateScriptingWrapper(object);
    return target != nullptr && ScriptingClassIsSubclassOf(target->GetClass(), fieldClass) ? target : nullptr;
}

namespace
{
thread_local Korlex::Class* tNestedElementClass = nullptr;

// The fields whose depth limit was reported. Transfers run on the loading thread too, so the set is
// locked; it holds std::strings, which outlive the engine's memory manager at process exit.
struct ReportedDepthLimitSet
{
    std::mutex mutex;
    std::set<std::string> fields;
};
ReportedDepthLimitSet& ReportedDepthLimits()
{
    static ReportedDepthLimitSet reported;
    return reported;
}
thread_local int tNestedElementDepth = 0;

bool ImageIsLoaded(const Korlex::Image* image)
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return image != nullptr;
    for (size_t i = 0; i < manager->GetAssemblyCount(); ++i)
        if (manager->GetAssemblyImage(i) == image)
            return true;
    return false;
}

// "Namespace::Class.field", or "Class.field" without a namespace.
core::string FormatFieldPath(const Korlex::Class* declaringClass, const char* fieldName)
{
    const char* nameSpace =
        declaringClass != nullptr && declaringClass->nameSpace != nullptr ? declaringClass->nameSpace : "";
    const char* className = declaringClass != nullptr ? declaringClass->name : "";
    return nameSpace[0] != '\0' ? FormatString("%s::%s.%s", nameSpace, className, fieldName)
                                : FormatString("%s.%s", className, fieldName);
}
} // namespace

ScriptNestedObject::ScriptNestedObject() : klass(tNestedElementClass), depth(tNestedElementDepth)
{
}

ScriptNestedValue::ScriptNestedValue() : klass(tNestedElementClass), depth(tNestedElementDepth)
{
    if (klass == nullptr || klass->instanceSize <= Korlex::kObjectHeaderSize)
        return;
    storage = std::make_shared<std::vector<uint8_t>>(klass->instanceSize - Korlex::kObjectHeaderSize);
    data = storage->data();
}

ScriptNestedElementScope::ScriptNestedElementScope(Korlex::Class* klass, int depth)
    : previousClass(tNestedElementClass), previousDepth(tNestedElementDepth)
{
    tNestedElementClass = klass;
    tNestedElementDepth = depth;
}

ScriptNestedElementScope::~ScriptNestedElementScope()
{
    tNestedElementClass = previousClass;
    tNestedElementDepth = previousDepth;
}

bool IsNestedScriptFieldClass(const Korlex::Class* fieldClass, const Korlex::Class* declaringClass)
{
    if (fieldClass == nullptr || fieldClass == declaringClass || fieldClass->IsAbstract() ||
        fieldClass->IsInterface())
        return false;
    if ((fieldClass->flags & Korlex::kTypeSerializable) == 0 || fieldClass->image == ScriptingGetCorlib() ||
        !ImageIsLoaded(fieldClass->image))
        return false;
    const Korlex::Class* delegateClass = GetCommonManagedClasses().multicastDelegate;
    if (delegateClass != nullptr && ScriptingClassIsSubclassOf(fieldClass, delegateClass))
        return false;
    return !IsEngineObjectClass(fieldClass);
}

void ReportScriptFieldDepthLimit(const Korlex::Class* declaringClass, const char* fieldName)
{
    // Once per field: a cycle would otherwise report at every transfer.
    const core::string path = FormatFieldPath(declaringClass, fieldName);
    {
        ReportedDepthLimitSet& reported = ReportedDepthLimits();
        std::lock_guard<std::mutex> lock(reported.mutex);
        if (!reported.fields.insert(std::string(path.c_str(), path.size())).second)
            return;
    }
    const core::string hierarchy = FormatString("%i: %s\n", kScriptFieldDepthLimit, path.c_str());
    const MonoScript* script = CurrentThread::IsMainThread()
                                   ? FindMonoScriptForClass(const_cast<Korlex::Class*>(declaringClass))
                                   : nullptr;
    WarningStringObject(FormatString("Serialization depth limit %i exceeded at '%s'. There may be an object "
                                     "composition cycle in one or more of your serialized classes.\n\n"
                                     "Serialization hierarchy:\n%s",
                                     kScriptFieldDepthLimit - 1, path.c_str(), hierarchy.c_str())
                            .c_str(),
                        script != nullptr ? script->GetInstanceID() : 0);
}

void CallScriptSerializationCallback(Korlex::Object* instance, bool beforeSerialize)
{
    Korlex::Class* receiver = VelmoEngine::ISerializationCallbackReceiver::StaticClass();
    if (instance == nullptr || !ScriptingClassIsSubclassOf(instance->GetClass(), receiver))
        return;
    const ScriptingMethod* method = ScriptingClassFindMethod(
        instance->GetClass(), beforeSerialize ? "OnBeforeSerialize" : "OnAfterDeserialize", 0, 0);
    if (method == nullptr || method->invoker == nullptr)
        return;
    ManagedMethodCall call(instance, method);
    if (IsEngineObjectClass(instance->GetClass()))
        call.SetContextInstanceID(ScriptingObjectGetInstanceID(instance));
    Korlex::Exception* exception = nullptr;
    call.Invoke(&exception);
}

void ForgetScriptFieldDepthReports()
{
    ReportedDepthLimitSet& reported = ReportedDepthLimits();
    std::lock_guard<std::mutex> lock(reported.mutex);
    reported.fields.clear();
}

Korlex::Object* NewNestedScriptObject(Korlex::Class* klass)
{
    return ScriptingObjectNew(klass);
}

// The managed value types have the engine types' layouts (their fields in the same order).
static_assert(sizeof(VelmoEngine::Vector2) == sizeof(Vector2f) &&
              sizeof(VelmoEngine::Vector3) == sizeof(Vector3f) &&
              sizeof(VelmoEngine::Vector4) == sizeof(Vector4f) &&
              sizeof(VelmoEngine::Quaternion) == sizeof(Quaternionf) &&
              sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf) &&
              sizeof(VelmoEngine::Color32) == sizeof(ColorRGBA32) &&
              sizeof(VelmoEngine::Rect) == sizeof(Rectf) && sizeof(VelmoEngine::Bounds) == sizeof(AABB) &&
              sizeof(VelmoEngine::Matrix4x4) == sizeof(Matrix4x4f));

BuiltinScriptValue GetBuiltinScriptValue(const Korlex::Class* klass)
{
    static const std::pair<Korlex::Class*, BuiltinScriptValue> kRows[] = {
        {VelmoEngine::Vector3::StaticClass(), BuiltinScriptValue::kVector3},
        {VelmoEngine::Vector2::StaticClass(), BuiltinScriptValue::kVector2},
        {VelmoEngine::Quaternion::StaticClass(), BuiltinScriptValue::kQuaternion},
        {VelmoEngine::Color::StaticClass(), BuiltinScriptValue::kColor},
        {VelmoEngine::Bounds::StaticClass(), BuiltinScriptValue::kBounds},
        {VelmoEngine::Vector4::StaticClass(), BuiltinScriptValue::kVector4},
        {VelmoEngine::Rect::StaticClass(), BuiltinScriptValue::kRect},
        {VelmoEngine::Matrix4x4::StaticClass(), BuiltinScriptValue::kMatrix4x4},
        {VelmoEngine::Color32::StaticClass(), BuiltinScriptValue::kColor32},
        {VelmoEngine::Vector2Int::StaticClass(), BuiltinScriptValue::kVector2Int},
        {VelmoEngine::Vector3Int::StaticClass(), BuiltinScriptValue::kVector3Int},
        {VelmoEngine::RectInt::StaticClass(), BuiltinScriptValue::kRectInt},
        {VelmoEngine::BoundsInt::StaticClass(), BuiltinScriptValue::kBoundsInt},
        {VelmoEngine::LayerMask::StaticClass(), BuiltinScriptValue::kLayerMask},
        {VelmoEngine::PropertyName::StaticClass(), BuiltinScriptValue::kPropertyName},
    };
    for (const auto& [rowClass, value] : kRows)
        if (rowClass == klass)
            return value;
    return BuiltinScriptValue::kNone;
}

std::vector<core::string> GetScriptFieldFormerNames(const Korlex::FieldInfo& field)
{
    std::vector<core::string> names;
    Korlex::Class* attributeClass = VelmoEngine::Serialization::FormerlySerializedAsAttribute::StaticClass();
    for (const Korlex::AttributeInfo& attribute : field.attributes)
    {
        if (attribute.klass != attributeClass || attribute.make == nullptr)
            continue;
        auto* made =
            static_cast<VelmoEngine::Serialization::FormerlySerializedAsAttribute*>(attribute.make());
        Korlex::String* oldName = made != nullptr ? made->get_oldName() : nullptr;
        if (oldName != nullptr)
            names.push_back(ScriptingStringToCoreString(oldName));
    }
    return names;
}

Korlex::Class* ScriptFieldListElementClass(const Korlex::Class* klass)
{
    const ScriptingField* items = klass != nullptr ? ScriptingGenericListItemsField(klass) : nullptr;
    return items != nullptr && items->type != nullptr && items->type->IsArray() ? items->type->elementClass
                                                                                : nullptr;
}

Korlex::Array* ScriptFieldListItems(Korlex::Object* list)
{
    return list != nullptr ? static_cast<Korlex::List*>(list)->items : nullptr;
}

int ScriptFieldListCount(Korlex::Object* list)
{
    if (list == nullptr)
        return -1;
    // A count beyond the items array (a list left inconsistent) is limited to the array.
    const auto* typed = static_cast<Korlex::List*>(list);
    const int capacity = typed->items != nullptr ? ScriptingArrayLength(typed->items) : 0;
    return std::clamp(typed->size, 0, capacity);
}

Korlex::Object* ScriptFieldStoreList(Korlex::Object* list, Korlex::Class* listClass, Korlex::Array* items,
                                     int count)
{
    if (list == nullptr)
        list = ScriptingObjectNew(listClass);
    if (list == nullptr)
        return nullptr;
    auto* typed = static_cast<Korlex::List*>(list);
    typed->items = items;
    typed->size = items != nullptr ? std::clamp(count, 0, ScriptingArrayLength(items)) : 0;
    ++typed->version;
    return list;
}

const Korlex::Class* ScriptFieldStoredValueClass(const Korlex::FieldInfo& field, const Korlex::Class* klass)
{
    if (klass == nullptr || !klass->isEnum)
        return klass;
    const Korlex::Class* underlying = klass->elementClass;
    if (underlying == nullptr || underlying->elementType == Korlex::kElementI8 ||
        underlying->elementType == Korlex::kElementU8)
    {
        ErrorString(FormatUnsupportedEnumTypeMessage(&field).c_str());
        return nullptr;
    }
    return underlying;
}

bool IsScriptRectOffsetClass(const Korlex::Class* klass)
{
    return klass == VelmoEngine::RectOffset::StaticClass();
}

bool IsScriptAnimationCurveClass(const Korlex::Class* klass)
{
    return klass == VelmoEngine::AnimationCurve::StaticClass();
}

bool IsScriptGradientClass(const Korlex::Class* klass)
{
    return klass == VelmoEngine::Gradient::StaticClass();
}

bool IsScriptGUIStyleClass(const Korlex::Class* klass)
{
    return klass != nullptr && klass == GetScriptGUIStyleClass();
}

bool IsScriptFixedBufferField(const Korlex::FieldInfo& field)
{
    return ScriptingFieldHasAttribute(&field, &Korlex::gFixedBufferAttributeClass);
}

const Korlex::Class* ScriptFixedBufferElementClass(const Korlex::Class* bufferClass)
{
    const ScriptingField* element =
        bufferClass != nullptr ? ScriptingClassGetField(bufferClass, "FixedElementField") : nullptr;
    return element != nullptr ? element->type : nullptr;
}
