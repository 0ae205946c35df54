#pragma once
// Native code calls managed code in one way: a ManagedMethodCall with up to twelve typed arguments, run
// by Invoke. A managed exception never leaves Invoke: it comes back in the caller's slot with a null
// result and, unless the caller turned logging off, is logged once with its managed stack trace. It is
// not passed on to the unhandled-exception path (which would end the process): the callers are written
// to receive null and carry on.
#include <cstdint>
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Object.h"
#include "Platform/Korlex/String.h"

class ManagedCallArguments
{
  public:
    static constexpr int kMaxArguments = 12;

    enum ArgumentType : uint32_t
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kDouble = 3,
        kString = 4,
        kObject = 5,
        kStructPointer = 6,
        kArray = 7,
        kEnum = 8,
        kInt64 = 9,
        kIntPtr = 10,
        kUInt64 = 11,
        kObjectReference = 12,
    };

    ManagedCallArguments() = default;
    // Value arguments are copied into this record's own storage; references and addresses as they are.
    ManagedCallArguments(const ManagedCallArguments& other) { *this = other; }
    ManagedCallArguments& operator=(const ManagedCallArguments& other);

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddDouble(double value);
    // A new managed string from NUL-terminated UTF-8.
    void AddString(const char* utf8);
    void AddManagedString(Korlex::String* string);
    void AddObject(Korlex::Object* object);
    // The caller's value-type value, by address (not copied; it must outlive the call).
    void AddStructPointer(void* value);
    void AddArray(Korlex::Object* array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    void AddUInt64(uint64_t value);
    // The caller's slot of an out or ref parameter of reference type.
    void AddObjectReference(Korlex::Object** slot);

    int GetCount() const { return m_Count; }
    void* const* GetPointers() const { return m_Pointers; }
    ArgumentType GetType(int index) const { return static_cast<ArgumentType>(m_Types[index]); }

  protected:
    void SetCount(int count) { m_Count = count; }

  private:
    void AddValue(ArgumentType type, const void* value, size_t size);
    void AddPointer(ArgumentType type, void* pointer);

    uint64_t m_Values[kMaxArguments] = {};
    void* m_Pointers[kMaxArguments] = {};
    uint32_t m_Types[kMaxArguments] = {};
    int m_Count = 0;
};

class ManagedMethodCall : public ManagedCallArguments
{
  public:
    // A static call.
    explicit ManagedMethodCall(const Korlex::MethodInfo* method);
    ManagedMethodCall(Korlex::Object* target, const Korlex::MethodInfo* method);
    // The first method of the name in the object's class or its bases, any parameter count.
    static ManagedMethodCall ByName(Korlex::Object* target, const char* methodName);
    static ManagedMethodCall FromClass(Korlex::Class* klass, const char* methodName);
    static ManagedMethodCall FromNames(const char* assembly, const char* nameSpace, const char* className,
                                       const char* methodName);

    const Korlex::MethodInfo* GetMethod() const { return m_Method; }
    void SetContextInstanceID(int32_t instanceID) { m_ContextInstanceID = instanceID; }
    void SetLogException(bool log) { m_LogException = log; }

    // Drops surplus arguments (the first ones are kept); returns the method's parameter count.
    int AdjustArgumentCount();
    bool ArgumentCountMatches() const;

    // The result (values boxed), or null; a thrown exception is in *exception afterwards. A call without
    // a method (its name matched nothing) runs nothing and gives null.
    // With `convert` the runtime's converting invocation runs: value arguments are boxed first and the
    // argument count is checked (the engine's own calls do not convert).
    Korlex::Object* Invoke(Korlex::Exception** exception, bool convert = false) const;
    // Null without calling when the argument count does not match the method's.
    Korlex::Object* InvokeChecked(Korlex::Exception** exception = nullptr) const;
    // False / 0 when the call threw or its result is not a boxed Boolean / Int32.
    bool InvokeBoolean(Korlex::Exception** exception) const;
    int32_t InvokeInt(Korlex::Exception** exception) const;
    Korlex::String* InvokeString(Korlex::Exception** exception) const;

  private:
    Korlex::Object* InvokeConverting(Korlex::Object* target, Korlex::Exception** exception) const;

    const Korlex::MethodInfo* m_Method = nullptr;
    Korlex::Object* m_Target = nullptr;
    int32_t m_ContextInstanceID = 0;
    bool m_LogException = true;
};
