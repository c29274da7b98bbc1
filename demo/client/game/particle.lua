-- The canvas particle emitter: a template from the bundled package "particle_demo"
-- (one emitter of "rich_tex" that bursts a single still particle and spins it),
-- copied into the scene. Its sources are constant and it has no shape, so the
-- frames are the same whatever the clock seeds. Without the package there is
-- nothing to show.
local M = {}

function M.Start()
  local host = Engine.GameObject.Create("Particles")
  local loader = host:AddComponent("SingleAssetLoader")
  loader.async = false
  loader:Load("particle_demo")
  local template = loader:GetAsset("Engine.GameObject")
  if template == nil then
    ULog("demo: no particles")
    return
  end
  local copy = host:AddChild(template, "particle_demo")
  ULog("demo: particle emitter", copy.transform:Find("emitter").name)
end

return M
