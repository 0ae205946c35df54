-- The demo game's main table: the game loop calls Start once and Update every frame; the start-up state
-- runs Preload and polls the preload counts; native events arrive through OnNativeEvent.
local GameMain = {}

local frames = 0

function GameMain.Preload() end
function GameMain.PreloadTotal() return 0 end
function GameMain.PreloadLoaded() return 0 end

function GameMain.Start()
  local demo = require('main')
  demo.start(5, GameConfig.GetBool('quitWhenDemoDone', false))
end

function GameMain.Update()
  frames = frames + 1
end

function GameMain.OnNativeEvent(name, fields) end
function GameMain.OnPause(paused) end
function GameMain.OnFocus(focused) end
function GameMain.OnQuit() end
function GameMain.OnLowMemory() end

return GameMain
