-- The demo's adapted screen: the template "demo_screen" of the bundled package, four
-- coloured panels that a UIAdapt keeps clear of the notch (--safe-area) and of the
-- letterbox. The screen starts in the orientation its shape suggests; five frames
-- later the script turns it, and the panels move to their other places in 0.2 s.
local M = {}

function M.Start()
  local O = Engine.ScreenOrientation
  local portrait = Engine.Screen.width < Engine.Screen.height
  Engine.Screen.orientation = portrait and O.Portrait or O.LandscapeLeft
  local host = Engine.GameObject.Create("ScreenHost")
  local loader = host:AddComponent("LuaCmp")
  local template = loader:LoadAsset("demo_screen", TypeUtil.GetType("Engine.GameObject", true))
  if template == nil then
    ULog("demo: no adapted screen")
    return
  end
  -- The title's label formats through the scripts' STRF.
  STRF = STRF or string.format
  local screen = host:AddChild(template, "Screen", true)
  ULog("demo: adapted screen", Engine.Screen.width, Engine.Screen.height, "orientation", Engine.Screen.orientation)
  ULog("demo: title", screen:Child("pnl_top/title"):GetComponent("Label").text)
  coroutine.start(function()
    for _ = 1, 5 do coroutine.step() end
    Engine.Screen.orientation = portrait and O.LandscapeLeft or O.Portrait
    ULog("demo: screen turned to", Engine.Screen.orientation, "at frame", Engine.Time.frameCount)
  end)
  return screen
end

return M
