// Lua coroutines waiting on the engine's coroutine scheduler (a stand-in scheduler stepping the
// routines once per frame).
#include <gtest/gtest.h>
#include <string>
#include "Managed/Framework/Lua/CoroutineWait.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/GCHandle.h"

namespace LuaHostTests
{
namespace
{
// The routines started and not finished, in a managed array behind a strong handle.
Korlex::StrongHandle gRunning;

Korlex::Object* StartRoutine(Korlex::Object* enumerator)
{
    auto* old = static_cast<Korlex::Array*>(gRunning.Get());
    const int32_t count = old != nullptr ? old->GetLength() : 0;
    Korlex::Array* grown = Korlex::NewArray(&Korlex::gObjectClass, count + 1);
    for (int32_t i = 0; i < count; ++i)
        grown->Data<Korlex::Object*>()[i] = old->Data<Korlex::Object*>()[i];
    grown->Data<Korlex::Object*>()[count] = enumerator;
    gRunning.Reset(grown);
    // The scheduler runs the first step inside the start.
    static_cast<VelmoLua::CoroutineWaitRoutine*>(enumerator)->MoveNext();
    return enumerator;
}

// One frame: every routine takes its next step; finished ones leave.
void Frame()
{
    auto* running = static_cast<Korlex::Array*>(gRunning.Get());
    if (running == nullptr)
        return;
    Korlex::Array* rest = Korlex::NewArray(&Korlex::gObjectClass, running->GetLength());
    int32_t kept = 0;
    for (int32_t i = 0; i < running->GetLength(); ++i)
    {
        auto* routine = static_cast<VelmoLua::CoroutineWaitRoutine*>(running->Data<Korlex::Object*>()[i]);
        if (routine != nullptr && routine->MoveNext())
            rest->Data<Korlex::Object*>()[kept++] = routine;
    }
    gRunning.Reset(rest);
}
} // namespace

class CoroutineWaitTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        gRunning.Reset();
        VelmoLua::CoroutineWait::SetStarter(&StartRoutine);
        VelmoLua::CoroutineWait::Register(L);
    }
    void TearDown() override
    {
        VelmoLua::CoroutineWait::SetStarter(nullptr);
        gRunning.Reset();
        LuaHostTest::TearDown();
    }
};

TEST_F(CoroutineWaitTest, ACoroutineResumesAfterTheWait)
{
    ASSERT_EQ(Run(R"lua(
        steps = {}
        co = coroutine.create(function()
          steps[#steps + 1] = 'before'
          Velmo.Coroutine.WaitFor(nil)
          steps[#steps + 1] = 'after'
        end)
        assert(coroutine.resume(co))
    )lua"),
              "");
    EXPECT_EQ(Eval("return table.concat(steps, ',')"), "before");
    Frame();
    EXPECT_EQ(Eval("return table.concat(steps, ',') .. ' ' .. coroutine.status(co)"), "before,after dead");
}

TEST_F(CoroutineWaitTest, WrongCallsAreRefusedAtOnce)
{
    EXPECT_NE(Run("Velmo.Coroutine.Wait(nil, function() end)").find("must be called from a coroutine"), std::string::npos);
    EXPECT_NE(Run("local co = coroutine.create(function() Velmo.Coroutine.Wait(nil, nil) end) "
                  "local ok, e = coroutine.resume(co) error(e)")
                  .find("function expected"),
              std::string::npos);
    VelmoLua::CoroutineWait::SetStarter(nullptr);
    EXPECT_NE(Run("local co = coroutine.create(function() Velmo.Coroutine.Wait(nil, print) end) "
                  "local ok, e = coroutine.resume(co) error(e)")
                  .find("NullReference"),
              std::string::npos);
}
} // namespace LuaHostTests
