// The game layer's managed classes (its root behaviour on "_AppRoot" among them) join the player's
// managed classes before the runtime starts, as the demo's own script classes do.
#include "Managed/Game/LuaGame.gen.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace
{
const bool gGameLayerAdded = AddGameClassSet(&RegisterManagedClasses_LuaGame, &RegisterInternalCalls_LuaGame,
                                             &GetManagedWrapperSignatures_LuaGame);
} // namespace
