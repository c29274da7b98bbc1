-- The battle's overview strip, set up by the script on a toolkit panel: a map of 6
-- columns by 3 rows whose grid the script fills with one unit, scrolled a third of
-- the way along its 2880 units, and the strip with its viewport marker. The strip
-- shows one square of 8 x 8 (its cells are 10 x 10 at space 0.8) and the marker
-- over the third of the strip the screen shows.
local M = {}

function M.Start()
  local root = Engine.GameObject.Create("BattleStrip")
  root:AddComponent("Toolkit.Panel")

  local map = Engine.GameObject.Create("Battle"):AddComponent("BU_Map")
  map.width = 6
  map.height = 3
  map.size = Vector2(2880, 1)
  map.transform.localPosition = Vector3.New(-960, 0, 0)
  local units = BU_Map.InitCombatUnits(map)
  units[4 * map.height + 1] = 1  -- column 4, row 1

  local stripGo = Engine.GameObject.Create("strip")
  stripGo.transform:SetParent(root.transform, false)
  stripGo.transform.localPosition = Vector3.New(32, 20, 0)
  local strip = stripGo:AddComponent("BU_MapStrategy")
  strip.width = 60
  strip.height = 30
  strip.depth = 1
  strip.map = map
  strip.space = 0.8
  strip.colors = { Color.New(1, 0, 0, 1), Color.New(0, 1, 0, 1) }

  local markerGo = Engine.GameObject.Create("marker")
  markerGo.transform:SetParent(stripGo.transform, false)
  local marker = markerGo:AddComponent("Toolkit.TextureWidget")
  marker.color = Color.New(0, 0.5, 1, 1)
  strip.frame = marker
  ULog("demo: battle strip", units.length, #strip.colors)
end

return M
