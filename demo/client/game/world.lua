-- The demo's little world: a root object with a camera and a frame-rate line, a
-- hero under it and a panel of user interface with a badge pinned to its top-right
-- corner.
local GameObject = Engine.GameObject
local M = {}

function M.Build()
  local world = GameObject.Create("World")
  local camera = world:AddComponent("Camera")
  camera.orthographic = true
  camera.rect = Rect.New(0, 0, 0.5, 1)

  -- A frame-rate line over the camera's picture.
  local ok, err = pcall(function()
    local hud = world:AddComponent("HUD")
    hud:AddElement(HUD.Style.FPS)
  end)
  if not ok then ULogWarning("demo: no frame-rate line", tostring(err)) end

  local hero = GameObject.Create("Hero")
  hero.transform:SetParent(world.transform)
  hero.transform.localPosition = Vector3.New(1, 0, 0)
  hero.transform.localZ = 5

  local panel = GameObject.Create("Panel")
  panel.transform:SetParent(world.transform)
  local rect = panel:AddComponent("RectTransform")
  rect.sizeDelta = Vector2.New(320, 200)
  local badge = GameObject.Create("Badge"):AddComponent("RectTransform")
  badge:SetParent(rect, false)
  badge.anchorMin = Vector2.New(1, 1)
  badge.anchorMax = Vector2.New(1, 1)
  badge.sizeDelta = Vector2.New(20, 20)
  badge.anchoredX = -10
  badge.anchoredY = -10

  return { world = world, camera = camera, hero = hero, panel = rect, badge = badge }
end

return M
