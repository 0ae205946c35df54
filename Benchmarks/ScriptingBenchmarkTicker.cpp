// The benchmark script's Update, in a source of its own as every script's methods are: neither the
// bridge's invoker nor the reference loop can see its body, so both make a real call (the reference a
// virtual one) instead of inlining the increment.
#include "ScriptingBenchmark/BenchScripts.gen.h"

void ScriptingBenchmark::Ticker::Update()
{
    ++ticks;
}
