#pragma once
// The object model of the managed runtime: the root of every managed reference type, the run-time class
// records with their fields, methods and attributes, and the images (assemblies) that hold the classes.
//
// Every managed object starts with a 16-byte header: the C++ vtable pointer at offset 0 and the class
// record at offset 8. Instance fields start at offset 16, so the data of a boxed value and the first field
// of any class lie there. Objects live in collector memory, which arrives zero-filled; the C++ constructor
// of a managed class is trivial and the managed constructor is a method of its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

namespace Korlex
{
struct Class;
struct Image;
struct MethodInfo;
class Object;
class Type;

// The root of every managed reference type (System.Object).
class Object
{
  public:
    virtual ~Object() = default;

    Class* GetClass() const { return m_Class; }
    // Identity hash: objects never move, so the address serves.
    int32_t GetIdentityHash() const;

  protected:
    Object() = default;

  private:
    friend struct ObjectAccess;
    template <class T> friend Object* ConstructAs(void* memory);
    Class* m_Class;
};

// The allocator's access to the header.
struct ObjectAccess
{
    static void SetClass(Object* object, Class* klass) { object->m_Class = klass; }
};

inline constexpr size_t kObjectHeaderSize = 16;

// ECMA-335 element-type codes of the classes' own types.
enum ElementType : uint8_t
{
    kElementEnd = 0x00,
    kElementVoid = 0x01,
    kElementBoolean = 0x02,
    kElementChar = 0x03,
    kElementI1 = 0x04,
    kElementU1 = 0x05,
    kElementI2 = 0x06,
    kElementU2 = 0x07,
    kElementI4 = 0x08,
    kElementU4 = 0x09,
    kElementI8 = 0x0a,
    kElementU8 = 0x0b,
    kElementR4 = 0x0c,
    kElementR8 = 0x0d,
    kElementString = 0x0e,
    kElementPtr = 0x0f,
    kElementByRef = 0x10,
    kElementValueType = 0x11,
    kElementClass = 0x12,
    kElementVar = 0x13,
    kElementArray = 0x14,
    kElementGenericInst = 0x15,
    kElementTypedByRef = 0x16,
    kElementI = 0x18,
    kElementU = 0x19,
    kElementFnPtr = 0x1b,
    kElementObject = 0x1c,
    kElementSzArray = 0x1d,
};

// ECMA-335 TypeAttributes bits that the runtime reads.
enum TypeAttributes : uint32_t
{
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSerializable = 0x2000,
};

// ECMA-335 FieldAttributes bits.
enum FieldAttributes : uint16_t
{
    kFieldPrivate = 0x1,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
};

// ECMA-335 MethodAttributes bits.
enum MethodAttributes : uint16_t
{
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodVirtual = 0x40,
    kMethodAbstract = 0x400,
};

// A custom attribute on a class, field or method: its class and a factory of the attribute object.
struct AttributeInfo
{
    Class* klass = nullptr;
    Object* (*make)() = nullptr;
};

struct FieldInfo
{
    const char* name = nullptr;
    uint16_t flags = 0;
    Class* type = nullptr;
    // Byte offset from the start of the object (header included); static fields use staticAddress.
    uint32_t offset = 0;
    void* staticAddress = nullptr;
    Class* declaringClass = nullptr;
    std::span<const AttributeInfo> attributes{};

    bool IsStatic() const { return (flags & kFieldStatic) != 0; }
};

struct ParameterInfo
{
    const char* name = nullptr;
    Class* type = nullptr;
    bool byRef = false;
    bool out = false;
};

// Calls a method uniformly. `args` has one entry per parameter: the address of the value for value
// parameters, the object itself for references, the caller's slot for ref and out parameters. Value
// results come back boxed; a managed exception leaves as a C++ exception (ManagedThrow).
using Invoker = Object* (*)(const MethodInfo* method, Object* self, void* const* args);
// Calls a parameterless instance method without a result on the object: the invoker's work without the
// argument array and the result. A managed exception leaves as a C++ exception, as from the invoker.
using DirectCall = void (*)(Object* self);

struct MethodInfo
{
    const char* name = nullptr;
    Class* declaringClass = nullptr;
    uint16_t flags = 0;
    Class* returnType = nullptr; // null for void
    std::span<const ParameterInfo> parameters{};
    Invoker invoker = nullptr;
    // Set for generated parameterless instance methods without a result; the same call as the invoker's.
    DirectCall directCall = nullptr;
    std::span<const AttributeInfo> attributes{};
    bool isGenericDefinition = false;
    // For virtual methods: the method this one overrides (null for a new slot).
    const MethodInfo* overrides = nullptr;

    bool IsStatic() const { return (flags & kMethodStatic) != 0; }
    int ParameterCount() const { return static_cast<int>(parameters.size()); }
};

// The state of a class's static constructor.
enum class ClassInitState : int
{
    kNotRun = 0,
    kRunning = 1,
    kDone = 2,
    kFailed = 3,
};

// A run-time class record. Records of compiled-in classes are static data; records made at run time
// (array classes) live in uncollectable collector memory, so the cached objects they point at stay roots.
struct Class
{
    const char* name = nullptr;
    const char* nameSpace = nullptr;
    Image* image = nullptr;
    Class* parent = nullptr;
    Class* declaringClass = nullptr;
    uint32_t flags = 0; // TypeAttributes
    ElementType elementType = kElementClass; // the class's own type kind
    bool isValueType = false;
    bool isEnum = false;
    // Instances (or values) hold managed references the collector must scan.
    bool containsReferences = true;
    uint32_t instanceSize = kObjectHeaderSize; // including the 16-byte header (value types: header + value)
    Class* elementClass = nullptr; // arrays: the element class; enums: the underlying type's class
    uint32_t rank = 0; // arrays
    Class* genericDefinition = nullptr;
    std::span<Class* const> genericArguments{};
    bool isGenericDefinition = false;
    std::span<const FieldInfo> fields{};
    std::span<const MethodInfo> methods{};
    std::span<const AttributeInfo> attributes{};
    std::span<Class* const> interfaces{};
    std::span<Class* const> nestedClasses{};
    // Places the C++ object of the class in zeroed memory (sets the vtable); null uses the nearest base's.
    Object* (*construct)(void* memory) = nullptr;
    // Runs before the object's memory is reclaimed, on the finaliser thread; null: none (bases are asked).
    void (*finalize)(Object* self) = nullptr;
    // The static constructor; runs once before first use of the class's statics or instances.
    void (*cctor)() = nullptr;

    // Run-time state, zero in static records.
    std::atomic<int> initState{};
    std::atomic<Type*> systemType{};
    std::atomic<Class*> arrayClass{}; // rank 1

    bool IsInterface() const { return (flags & kTypeInterface) != 0; }
    bool IsAbstract() const { return (flags & kTypeAbstract) != 0; }
    bool IsArray() const { return elementType == kElementSzArray || elementType == kElementArray; }
    bool IsGenericInstance() const { return genericDefinition != nullptr; }
};

// The `construct` entry of a class whose C++ type is T: places T in zeroed memory of the class's size.
template <class T> Object* ConstructAs(void* memory)
{
    return ::new (memory) T();
}
} // namespace Korlex
