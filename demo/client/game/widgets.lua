-- The layout widgets as scripts reach them: the class-wide geometry of the screen
-- anchors, one anchor pinned to the top-left corner, a background clamp's fields, and
-- a panel whose clip moves call a method of a script table through a bridge.
local M = {}

function M.Start()
  local A = Orlith.SelfAnchor
  A.ScreenWidth = 960
  A.ScreenHeight = 540
  A.screenOffset = Vector4.New(0, 0, 0, 0)
  local anchored = Engine.GameObject.Create("Anchored")
  local anchor = anchored:AddComponent("SelfAnchor")
  anchor.pivot = 0
  anchor.localAnchor = true
  anchor.offset = Vector3.New(10, -10, 0)

  local view = Engine.GameObject.Create("DemoView")
  view:AddComponent("Panel")
  local scroll = view:AddComponent("ScrollView")
  local clamp = view:AddComponent("ClampBackgroundView")
  clamp.scale = 1.5
  clamp.background = anchored.transform
  ULog("demo: clamp", clamp.scale, tostring(clamp.scrollView == scroll), clamp.background.name)

  local owner = view:AddComponent("LuaCmp")
  owner.luaTable = { OnPanelMoved = function(t, bridge) ULog("demo: panel moved", tostring(bridge ~= nil)) end }
  local bridge = view:AddComponent("UIPanelMoveLuaEvent")
  bridge.luaCmp = owner
  bridge.transferSelf = true
  bridge:SetFunction(0, "OnPanelMoved")

  coroutine.start(function()
    coroutine.step()
    ULog("demo: anchors", A.zoomX, A.zoomY, A.localLeft, A.localTop,
      tostring(anchored.transform.localPosition))
    scroll:MoveRelative(Vector3.New(4, 0, 0))
  end)
end

return M
