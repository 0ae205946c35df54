-- The demo's main module: makes a game object, moves it along x with a repeating timer through
-- Transform.position and Vector3, and logs where it ended up (then quits the player when asked to: runs
-- that check the line end at it instead of after a guessed number of frames).
local GameObject, Vector3, Debug = VelmoEngine.GameObject, VelmoEngine.Vector3, VelmoEngine.Debug
local Application = VelmoEngine.Application
local Timer = VelmoFramework.LuaTimer

local demo = {}

function demo.start(steps, quitWhenDone)
  steps = steps or 5
  local mover = GameObject("lua mover")
  local calls = 0
  Timer.Start(0, 20, function()
    calls = calls + 1
    local transform = mover.transform
    transform.position = transform.position + Vector3(1, 0, 0.5) * 2
    if calls < steps then return true end
    local p = transform.position
    Debug.Log(string.format("lua demo: moved %s to %g,%g,%g in %d timer calls", mover.name, p.x, p.y, p.z, calls))
    if quitWhenDone then Application.Quit() end
    return false
  end)
  return mover
end

return demo
