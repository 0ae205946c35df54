#include "Platform/Korlex/ClassRegistry.h"
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Heap.h"

namespace Korlex
{
struct Image
{
    std::string fileName;
    std::vector<std::string> aliases;
    // Keyed by namespace, a NUL, then the name.
    std::unordered_map<std::string, Class*> classes;
};

namespace
{
std::shared_mutex gImagesMutex;
std::vector<std::unique_ptr<Image>> gImages;
Image* gCorlib = nullptr;

std::string ClassKey(std::string_view nameSpace, std::string_view name)
{
    std::string key(nameSpace);
    key += '\0';
    key += name;
    return key;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
    {
        char a = text[text.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i])
            return false;
    }
    return true;
}

// The assembly name without directory and without a ".dll" or ".exe" extension.
std::string_view BareAssemblyName(std::string_view name)
{
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (EndsWithNoCase(name, ".dll") || EndsWithNoCase(name, ".exe"))
        name.remove_suffix(4);
    return name;
}

Image* FindImageLocked(std::string_view name)
{
    for (const auto& image : gImages)
    {
        if (image->fileName == name)
            return image.get();
        for (const std::string& alias : image->aliases)
        {
            if (alias == name)
                return image.get();
        }
    }
    std::string_view bare = BareAssemblyName(name);
    for (const auto& image : gImages)
    {
        if (BareAssemblyName(image->fileName) == bare)
            return image.get();
        for (const std::string& alias : image->aliases)
        {
            if (BareAssemblyName(alias) == bare)
                return image.get();
        }
    }
    return nullptr;
}

// Static constructors: which thread runs which, and the exceptions of the ones that failed.
std::mutex gInitMutex;
std::condition_variable gInitDone;
std::unordered_map<const Class*, std::thread::id> gRunningInitializers;
std::unordered_map<const Class*, GCHandle> gInitializerFailures;

// An instance is never smaller than an instance of its base: the C++ object that the nearest base's
// `construct` places must fit. A record that says less (a class that adds no fields and left the size
// out) is given its base's size before its first instance is made. Runs under gInitMutex.
void SettleInstanceSize(Class* klass)
{
    if (klass->parent == nullptr || klass->IsArray())
        return;
    SettleInstanceSize(klass->parent);
    if (klass->instanceSize < klass->parent->instanceSize)
        klass->instanceSize = klass->parent->instanceSize;
}

[[noreturn]] void RaiseTypeInitializationFailure(Class* klass, Exception* inner)
{
    std::string message = "The type initializer for '" + GetFullClassName(klass) + "' threw an exception.";
    Exception* exception = CreateException(&gTypeInitializationExceptionClass, message.c_str());
    exception->SetInnerException(inner);
    Raise(exception);
}
} // namespace

Image* RegisterImage(std::string_view fileName)
{
    std::unique_lock<std::shared_mutex> lock(gImagesMutex);
    for (const auto& image : gImages)
    {
        if (image->fileName == fileName)
            return image.get();
    }
    gImages.push_back(std::make_unique<Image>());
    gImages.back()->fileName = std::string(fileName);
    return gImages.back().get();
}

void AddImageAlias(Image* image, std::string_view alias)
{
    std::unique_lock<std::shared_mutex> lock(gImagesMutex);
    image->aliases.emplace_back(alias);
}

Image* FindImage(std::string_view name)
{
    std::shared_lock<std::shared_mutex> lock(gImagesMutex);
    return FindImageLocked(name);
}

const char* GetImageFileName(const Image* image)
{
    return image != nullptr ? image->fileName.c_str() : "";
}

Image* GetCorlibImage()
{
    std::unique_lock<std::shared_mutex> lock(gImagesMutex);
    if (gCorlib == nullptr)
    {
        gImages.push_back(std::make_unique<Image>());
        gImages.back()->fileName = "mscorlib.dll";
        gCorlib = gImages.back().get();
    }
    return gCorlib;
}

bool RegisterClass(Image* image, Class* klass)
{
    std::unique_lock<std::shared_mutex> lock(gImagesMutex);
    auto inserted = image->classes.emplace(ClassKey(klass->nameSpace, klass->name), klass);
    if (!inserted.second && inserted.first->second != klass)
        return false;
    klass->image = image;
    return true;
}

Class* FindClass(const Image* image, std::string_view nameSpace, std::string_view name)
{
    if (image == nullptr)
        return nullptr;
    std::shared_lock<std::shared_mutex> lock(gImagesMutex);
    auto found = image->classes.find(ClassKey(nameSpace, name));
    return found != image->classes.end() ? found->second : nullptr;
}

Class* FindClassInAnyImage(std::string_view nameSpace, std::string_view name)
{
    std::shared_lock<std::shared_mutex> lock(gImagesMutex);
    std::string key = ClassKey(nameSpace, name);
    for (const auto& image : gImages)
    {
        auto found = image->classes.find(key);
        if (found != image->classes.end())
            return found->second;
    }
    return nullptr;
}

void ForEachClass(const std::function<void(Class*)>& visit)
{
    std::vector<Class*> classes;
    {
        std::shared_lock<std::shared_mutex> lock(gImagesMutex);
        for (const auto& image : gImages)
            for (const auto& entry : image->classes)
                classes.push_back(entry.second);
    }
    // Nested classes after their enclosing class; the list is taken first, so the visitor may look
    // classes up.
    for (size_t i = 0; i < classes.size(); ++i)
    {
        visit(classes[i]);
        for (Class* nested : classes[i]->nestedClasses)
            classes.push_back(nested);
    }
}

Class* FindClassByPath(const Image* image, std::string_view nameSpace, std::string_view path)
{
    size_t slash = path.find('/');
    Class* klass = FindClass(image, nameSpace, path.substr(0, slash));
    while (klass != nullptr && slash != std::string_view::npos)
    {
        path.remove_prefix(slash + 1);
        slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Class* nested = nullptr;
        for (Class* candidate : klass->nestedClasses)
        {
            if (part == candidate->name)
            {
                nested = candidate;
                break;
            }
        }
        klass = nested;
    }
    return klass;
}

bool IsSubclassOf(const Class* klass, const Class* other)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c == other)
            return true;
        for (const Class* implemented : c->interfaces)
        {
            if (IsSubclassOf(implemented, other))
                return true;
        }
    }
    return false;
}

bool HasParent(const Class* klass, const Class* other)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c == other)
            return true;
    }
    return false;
}

bool IsAssignableFrom(const Class* to, const Class* from)
{
    if (to == nullptr || from == nullptr)
        return false;
    if (to == from)
        return true;
    // Arrays of references are covariant: a Derived[] may be stored where a Base[] is expected.
    if (to->IsArray() && from->IsArray() && to->rank == from->rank && !from->elementClass->isValueType &&
        !to->elementClass->isValueType)
        return IsAssignableFrom(to->elementClass, from->elementClass);
    return IsSubclassOf(from, to);
}

bool IsInstanceOf(const Object* object, const Class* klass)
{
    return object != nullptr && IsAssignableFrom(klass, object->GetClass());
}

const FieldInfo* FindField(const Class* klass, std::string_view name)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const FieldInfo& field : c->fields)
        {
            if (name == field.name)
                return &field;
        }
    }
    return nullptr;
}

const MethodInfo* FindMethod(const Class* klass, std::string_view name, int parameterCount, uint32_t flags)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const MethodInfo& method : c->methods)
        {
            if (name != method.name || method.isGenericDefinition)
                continue;
            if (parameterCount != -1 && method.ParameterCount() != parameterCount)
                continue;
            if ((flags & kMethodSearchStaticOnly) != 0 && !method.IsStatic())
                continue;
            if ((flags & kMethodSearchInstanceOnly) != 0 && method.IsStatic())
                continue;
            if ((flags & kMethodSearchNoParameters) != 0 && method.ParameterCount() > 0)
                continue;
            return &method;
        }
        if ((flags & kMethodSearchDeclaredOnly) != 0)
            break;
    }
    return nullptr;
}

void EnsureClassInitialized(Class* klass)
{
    if (klass->initState.load(std::memory_order_acquire) == static_cast<int>(ClassInitState::kDone))
        return;
    std::unique_lock<std::mutex> lock(gInitMutex);
    SettleInstanceSize(klass);
    if (klass->cctor == nullptr)
    {
        klass->initState.store(static_cast<int>(ClassInitState::kDone), std::memory_order_release);
        return;
    }
    for (;;)
    {
        auto state = static_cast<ClassInitState>(klass->initState.load(std::memory_order_acquire));
        if (state == ClassInitState::kDone)
            return;
        if (state == ClassInitState::kFailed)
        {
            Exception* inner = static_cast<Exception*>(GetGCHandleTarget(gInitializerFailures[klass]));
            lock.unlock();
            RaiseTypeInitializationFailure(klass, inner);
        }
        if (state == ClassInitState::kNotRun)
            break;
        // Running: the running thread itself goes on (a use from inside the constructor); others wait.
        if (gRunningInitializers[klass] == std::this_thread::get_id())
            return;
        gInitDone.wait(lock);
    }
    klass->initState.store(static_cast<int>(ClassInitState::kRunning), std::memory_order_release);
    gRunningInitializers[klass] = std::this_thread::get_id();
    lock.unlock();

    Exception* failure = CatchManaged([klass] { klass->cctor(); });

    lock.lock();
    gRunningInitializers.erase(klass);
    if (failure != nullptr)
    {
        gInitializerFailures[klass] = NewGCHandle(failure, GCHandleKind::kStrong);
        klass->initState.store(static_cast<int>(ClassInitState::kFailed), std::memory_order_release);
    }
    else
    {
        klass->initState.store(static_cast<int>(ClassInitState::kDone), std::memory_order_release);
    }
    gInitDone.notify_all();
    lock.unlock();
    if (failure != nullptr)
        RaiseTypeInitializationFailure(klass, failure);
}

bool IsClassInitialized(const Class* klass)
{
    return klass->initState.load(std::memory_order_acquire) == static_cast<int>(ClassInitState::kDone);
}

int32_t ArrayElementSize(const Class* klass)
{
    switch (klass->elementType)
    {
        case kElementVoid:
            return 0;
        case kElementBoolean:
        case kElementI1:
        case kElementU1:
            return 1;
        case kElementChar:
        case kElementI2:
        case kElementU2:
            return 2;
        case kElementI4:
        case kElementU4:
        case kElementR4:
            return 4;
        case kElementI8:
        case kElementU8:
        case kElementR8:
        case kElementI:
        case kElementU:
        case kElementPtr:
        case kElementFnPtr:
            return 8;
        case kElementValueType:
            if (klass->isEnum)
                return klass->elementClass != nullptr ? ArrayElementSize(klass->elementClass) : 4;
            return static_cast<int32_t>(klass->instanceSize - kObjectHeaderSize);
        case kElementGenericInst:
            return klass->isValueType ? static_cast<int32_t>(klass->instanceSize - kObjectHeaderSize) : 8;
        case kElementString:
        case kElementClass:
        case kElementObject:
        case kElementSzArray:
        case kElementArray:
            return 8;
        default:
            return -1;
    }
}
} // namespace Korlex
