#include "Managed/Game/Net/GameLoop.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Net/NetClient.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Misc/ApplicationServices.h"

namespace VelmoGame
{
void GameLoop::Enter()
{
    VelmoLua::LuaLogger::Log(Contract::Messages::kGameLoopEnter);
    ApplicationServices::SetTargetFrameRate(GameConfig::GetInt(Contract::Config::kFrameRateKey, 45));
    NetClient::Instance().Start();
    LuaManager::Instance().CallFunction(Contract::Lua::kEntryFunction);
    LuaManager::StopGc();
}

void GameLoop::Update()
{
    NativeEventQueue::Instance().DispatchOne();
    NetClient::Instance().Dispatch();
    LuaManager::Instance().Tick();
}

void GameLoop::Exit()
{
    NetClient::Instance().Stop();
}

void GameLoop::OnFileDownloaded(const std::string& name, const std::string& url, bool success)
{
    if (success)
        return;
    LuaManager::Instance().CallFunction(Contract::Lua::kDownloadFailedFunction,
                                        Korlex::NewStringFromUtf8(name), Korlex::NewStringFromUtf8(url));
}
} // namespace VelmoGame
