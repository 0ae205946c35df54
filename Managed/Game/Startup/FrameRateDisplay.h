#pragma once
// The frame-rate display: a behaviour singleton (MonoSingleton<FrameRateDisplay>) that the launch adds to
// the root object when the configuration's display key is on. It shows nothing in this build.
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Startup/MonoSingleton.h"
