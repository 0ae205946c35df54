// The liveness walk over the probe classes: objects reachable from roots and statics through reference
// fields and arrays, reported in batches, each once, cycles included.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "GeneratorProbe/GeneratorProbe.gen.h"
#include "Runtime/Mono/Tests/GeneratorProbeSupport.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Heap.h"
#include "Runtime/Mono/ScriptingLiveness.h"

namespace ScriptingLivenessTests
{
using GeneratorProbe::Probe;

struct Found
{
    std::vector<Korlex::Object*> objects;
    std::vector<int> batchSizes;
    int worldStops = 0;
    int worldStarts = 0;
};
Found gFound;

void Collect(Korlex::Object* const* objects, int count, void* userData)
{
    auto* found = static_cast<Found*>(userData);
    found->objects.insert(found->objects.end(), objects, objects + count);
    found->batchSizes.push_back(count);
}

TEST(ScriptingLiveness, FindsReachableInstancesOfTheFilterClassOnceInBatches)
{
    ASSERT_TRUE(RegisterGeneratorProbeOnce());
    Probe* root = Korlex::New<Probe>();
    Probe* next = Korlex::New<Probe>();
    Probe* inArray = Korlex::New<Probe>();
    Probe* fromStatics = Korlex::New<Probe>();
    Probe* unreachable = Korlex::New<Probe>();
    root->next = next;
    next->next = root; // a cycle
    next->label = Korlex::NewStringFromUtf8("not a probe");
    root->others = Korlex::NewArray(Probe::StaticClass(), 3);
    Korlex::SetReference(root->others, 1, inArray);
    Probe::s_Last = fromStatics;

    gFound = Found();
    ScriptingLivenessState* state = ScriptingLivenessBegin(
        Probe::StaticClass(), 2, &Collect, &gFound, [] { ++gFound.worldStops; },
        [] { ++gFound.worldStarts; });
    EXPECT_EQ(gFound.worldStops, 1);
    ScriptingLivenessFromRoot(root, state);
    ScriptingLivenessFromStatics(state);
    ScriptingLivenessFromRoot(next, state);
    ScriptingLivenessEnd(state);
    EXPECT_EQ(gFound.worldStarts, 1);

    std::vector<Korlex::Object*> expected = {root, next, inArray, fromStatics};
    std::vector<Korlex::Object*> found = gFound.objects;
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(std::count(found.begin(), found.end(), unreachable), 0);
    for (int size : gFound.batchSizes)
        EXPECT_LE(size, 2);
    Probe::s_Last = nullptr;
}
} // namespace ScriptingLivenessTests
