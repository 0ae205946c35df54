#pragma once
// Forward declarations of the object model's classes for headers that only pass pointers around.

class GameObject;
class Object;
struct RuntimeTypeRecord;
namespace Velmo
{
class Component;
}
using Velmo::Component;

// A managed class, opaque to the engine side.
typedef void* ScriptingClassPtr;
