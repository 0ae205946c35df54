// Every generated internal-call wrapper finds a registered body, except the ones on the allowed-missing
// list (Managed/AllowedMissingInternalCalls.txt), which may only shrink.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include "Platform/Korlex/ICall.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedRuntime.h"

namespace
{
std::set<std::string> ReadAllowedMissing()
{
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    const std::string path = std::string(source != nullptr ? source : VELMO_SOURCE_DIR_FALLBACK) +
                             "/Managed/AllowedMissingInternalCalls.txt";
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::set<std::string> allowed;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            allowed.insert(line);
    return allowed;
}

TEST(InternalCallCoverage, EveryWrapperWithoutABodyIsOnTheAllowedList)
{
    ASSERT_TRUE(InitializeManagedRuntime(""));
    const std::set<std::string> allowed = ReadAllowedMissing();
    std::set<std::string> wrappers;
    std::string unexpectedMissing;
    std::string nowResolving;
    for (const char* signature : GetAllManagedWrapperSignatures())
    {
        wrappers.insert(signature);
        const bool resolves = Korlex::LookupInternalCall(signature) != nullptr;
        if (!resolves && allowed.count(signature) == 0)
            unexpectedMissing += std::string("\n  ") + signature;
        if (resolves && allowed.count(signature) != 0)
            nowResolving += std::string("\n  ") + signature;
    }
    EXPECT_EQ(unexpectedMissing, "") << "wrappers without a registered body";
    EXPECT_EQ(nowResolving, "") << "bodies exist now: take them off the allowed-missing list";
    for (const std::string& entry : allowed)
        EXPECT_EQ(wrappers.count(entry), 1u) << "no wrapper has the allowed-missing signature " << entry;
    EXPECT_GT(wrappers.size(), allowed.size());
}
} // namespace
