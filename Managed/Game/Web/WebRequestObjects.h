#pragma once
// The managed web request objects (VelmoEngine.WwwRequest, VelmoEngine.WwwForm,
// VelmoEngine.Networking.VelmoWebRequest) over the web request module, and what the game's C++ reads of
// them.
#include <string>
#include "Managed/Game/LuaGame.gen.h"
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"

namespace VelmoGame
{
class WebRequestObjects
{
  public:
    // The form's fields in a form of the web request module (an empty one for null).
    static VelmoWeb::WwwForm FormOf(VelmoEngine::WwwForm* form);
    // The native request behind a managed one (null once disposed).
    static VelmoWeb::WwwRequest* NativeOf(VelmoEngine::WwwRequest* request);
    static VelmoWeb::VelmoWebRequest* NativeOf(VelmoEngine::Networking::VelmoWebRequest* request);
    // Blocks until the request is done (nothing once disposed or when it was not sent).
    static void WaitForCompletion(VelmoEngine::WwwRequest* request);
    static void WaitForCompletion(VelmoEngine::Networking::VelmoWebRequest* request);
};
} // namespace VelmoGame
