#include "Runtime/Mono/InternalCallRegistration.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"

namespace
{
// The generated class sets, one row each.
struct ManagedClassSet
{
    bool (*registerClasses)();
    void (*registerInternalCalls)();
    std::span<const char* const> (*wrapperSignatures)();
};
const ManagedClassSet kManagedClassSets[] = {
    {&RegisterManagedClasses_VelmoEngineCore, &RegisterInternalCalls_VelmoEngineCore,
     &GetManagedWrapperSignatures_VelmoEngineCore},
};

// The game's sets, after the engine's.
std::vector<ManagedClassSet>& GameClassSets()
{
    static std::vector<ManagedClassSet> sets;
    return sets;
}
} // namespace

bool AddGameClassSet(bool (*registerClasses)(), void (*registerInternalCalls)(),
                     std::span<const char* const> (*wrapperSignatures)())
{
    GameClassSets().push_back(ManagedClassSet{registerClasses, registerInternalCalls, wrapperSignatures});
    return true;
}

void RegisterAllInternalCalls()
{
    for (const ManagedClassSet& set : kManagedClassSets)
        set.registerInternalCalls();
    for (const ManagedClassSet& set : GameClassSets())
        set.registerInternalCalls();
}

bool RegisterAllManagedClasses()
{
    bool ok = true;
    for (const ManagedClassSet& set : kManagedClassSets)
        ok = set.registerClasses() && ok;
    for (const ManagedClassSet& set : GameClassSets())
        ok = set.registerClasses() && ok;
    return ok;
}

std::vector<const char*> GetAllManagedWrapperSignatures()
{
    std::vector<const char*> signatures;
    for (const ManagedClassSet& set : kManagedClassSets)
    {
        std::span<const char* const> ofSet = set.wrapperSignatures();
        signatures.insert(signatures.end(), ofSet.begin(), ofSet.end());
    }
    return signatures;
}
