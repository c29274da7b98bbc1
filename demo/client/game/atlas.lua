-- A component atlas from scripts: its pixel size clamps, and a replacement takes over
-- every operation (the replaced atlas references the one that replaces it).
local atlas = {}

function atlas.Start()
  local holder = Engine.GameObject.Create("Atlases")
  local own = holder:AddComponent("NUIAtlas")
  local shared = holder:AddComponent("NUIAtlas")
  own.pixelSize = 10
  local size = own.pixelSize
  own.replacement = shared
  ULog(string.format("demo: atlas pixel size %g, replaced %s, back %s, names %d", size,
    tostring(own:References(shared)), tostring(shared:References(own)), #own:GetListOfSprites()))
  Engine.Object.Destroy(holder)
end

return atlas
