-- The game's own bindings: a battle map whose occupancy grid the scripts fill and the
-- native side reads (one shared array), and the old user-record reader, which answers
-- nil for a file that is not there.
local battle = {}

function battle.Start()
  local map = Engine.GameObject.Create("Battle"):AddComponent("BU_Map")
  local units = BU_Map.InitCombatUnits(map)
  -- Column-major: column c, row r is element c * height + r.
  for c = 0, 2 do units[c * map.height + 6] = c + 1 end
  local filled = 0
  for _, v in units:Items() do
    if v > 0 then filled = filled + 1 end
  end
  map.tilt = 30.7
  ULog(string.format("demo: battle map %dx%d, %d cells, %d filled, tilt %g, shared %s", map.width, map.height,
    units.length, filled, map.tilt, tostring(rawequal(units, map.combatUnits))))
  local records = CS.GetOldUserRec(Engine.Application.persistentDataPath .. "/no_such_user.rec")
  ULog("demo: old user records", tostring(records))
  Engine.Object.Destroy(map.gameObject)

  -- A toolkit label written from the script, and a script function handed to a
  -- control's event list, which the control runs as a native callback.
  local texts = Engine.GameObject.Create("BattleTexts")
  local label = texts:AddComponent("Label")
  local popup = texts:AddComponent("PopupList")
  local picks = 0
  Toolkit.EventList.Add(popup.onChange, function()
    picks = picks + 1
    label.text = "picked " .. picks
  end)
  Toolkit.EventList.Execute(popup.onChange)
  ULog(string.format("demo: toolkit label \"%s\", %d event list entry", label.text,
    Toolkit.EventList.Count(popup.onChange)))
  Engine.Object.Destroy(texts)

  -- The battle map's view jumped and sprung from the script, and a world map edited
  -- and written in its file form.
  local field = Engine.GameObject.Create("BattleField")
  local view = field:AddComponent("BU_MapView")
  view.min = Vector2(-200, -10)
  view.max = Vector2(200, 10)
  view:LocalMoveTo(Vector2(300, 7))
  local at = field.transform.localPosition
  local world = field:AddComponent("MapPathBuild")
  world:AddNewNode(Vector2(10.5, 20))
  world:AddNewNode(Vector2(30, 40))
  world:SetCity(1, 7)
  world:AddPath(0, 1)
  world:AddPath(1, 0)
  ULog(string.format("demo: map view at %g,%g lock %g; world map %d nodes, %d city, %d path, node 0 at %g",
    at.x, at.y, view.lockTime, world.NodeCount, world.CityCount, world.PathCount, world:GetNode(0).x))
  Engine.Object.Destroy(field)
end

return battle
