#pragma once
// Screenshots of the game: the screen read at the end of a frame, written as a PNG file in the persistent
// folder's screenshot directory, announced by a native event carrying the file's path. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Korlex
{
class Object;
}

namespace VelmoGame
{
class Screenshot
{
  public:
    // RGBA8 pixels, rows top-down; false when nothing could be read.
    using Capture = std::function<bool(std::vector<uint8_t>& rgba, int& width, int& height)>;

    // A new screenshot coroutine (a managed enumerator) for the root's coroutine hook.
    static Korlex::Object* NewRoutine(const std::string& fileName);
    // The second step: reads the screen as an opaque RGB image, writes it and posts the event. Answers the
    // written path; nullopt (logged) when the name is not a plain file name, the screen cannot be read or
    // the file cannot be written.
    static std::optional<std::string> WriteNow(const std::string& fileName);
    // Where screenshots go: <persistent folder>/<screenshot directory>.
    static std::string Directory();
    // The screen reader (default: the OpenGL ES device's back buffer); null restores the default.
    static void SetCapture(Capture capture);
};
} // namespace VelmoGame
