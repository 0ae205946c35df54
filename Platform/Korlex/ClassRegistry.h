#pragma once
// Images (assemblies) and the classes they hold, the relations between classes, static constructors and
// System.Type objects.
//
// Images are registered by assembly file name ("VelmoEngine.CoreModule.dll") and may carry aliases
// ("VelmoEngine.dll"). A lookup by name also accepts the name without directory and extension, and with
// ".dll" or ".exe" appended. Images and classes are registered on the main thread at start-up and never
// removed; lookups afterwards may run on any thread.
#include <functional>
#include <string_view>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
struct Image;

// The image of that assembly file name (an existing one is returned as it is).
Image* RegisterImage(std::string_view fileName);
// Another name under which the image is found.
void AddImageAlias(Image* image, std::string_view alias);
// Null when no image has that name (or alias) in any of the accepted forms.
Image* FindImage(std::string_view name);
const char* GetImageFileName(const Image* image);
Image* GetCorlibImage();

// Adds the class to the image (sets its image). A second class of the same namespace and name replaces
// nothing and gives false.
bool RegisterClass(Image* image, Class* klass);
// The top-level class of exactly that namespace and name, or null.
Class* FindClass(const Image* image, std::string_view nameSpace, std::string_view name);
// The same through every image, in registration order (game data naming an assembly we do not have).
Class* FindClassInAnyImage(std::string_view nameSpace, std::string_view name);
// Every registered class, nested classes included (after their enclosing class), in no fixed order.
void ForEachClass(const std::function<void(Class*)>& visit);
// A path of nested class names joined by "/" ("Outer/Inner/Deepest").
Class* FindClassByPath(const Image* image, std::string_view nameSpace, std::string_view path);

// Relations. IsSubclassOf: the class itself, a base, or an implemented interface (of it or a base).
// HasParent: the class itself or a base; interfaces are not considered. IsAssignableFrom: a value of
// `from` can be stored in a location of `to`.
bool IsSubclassOf(const Class* klass, const Class* other);
bool HasParent(const Class* klass, const Class* other);
bool IsAssignableFrom(const Class* to, const Class* from);
bool IsInstanceOf(const Object* object, const Class* klass);

// The first field of that name in the class or its bases; null when none.
const FieldInfo* FindField(const Class* klass, std::string_view name);

// Method search by name. Flags: 1 instance methods only, 2 static methods only, 4 methods without
// parameters only, 8 the class alone (no bases). A parameter count of -1 accepts any count. The declared
// methods are examined in declaration order; open generic method definitions are never found. When the
// class has none, the search goes on in its base class (unless flag 8 is set).
enum MethodSearchFlags : uint32_t
{
    kMethodSearchInstanceOnly = 1,
    kMethodSearchStaticOnly = 2,
    kMethodSearchNoParameters = 4,
    kMethodSearchDeclaredOnly = 8,
};
const MethodInfo* FindMethod(const Class* klass, std::string_view name, int parameterCount, uint32_t flags);

// Runs the class's static constructor (and its bases' first) once. A constructor that throws leaves the
// class failed: this and every later call raise System.TypeInitializationException. A thread that is
// already running the constructor (a recursive use) goes on without waiting.
void EnsureClassInitialized(Class* klass);
bool IsClassInitialized(const Class* klass);

// The size of an element of the class inside arrays: primitives their widths, value types their value
// size, enums their underlying type's width, references 8; void 0; kinds that cannot be elements -1.
int32_t ArrayElementSize(const Class* klass);
} // namespace Korlex
