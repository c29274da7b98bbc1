-- The canvas particle emitter: a template from the bundled package "particle_demo"
-- (one emitter of "rich_tex" that bursts a single still particle and spins it),
-- copied into the scene. Its sources are constant and it has no shape, so the
-- frames are the same whatever the clock seeds. Without the package there is
-- nothing to show.
local template = require "game.template"

local M = {}

function M.Start()
  local copy = template.Copy("Particles", "particle_demo")
  if copy == nil then
    ULog("demo: no particles")
    return
  end
  ULog("demo: particle emitter", copy.transform:Find("emitter").name)
end

return M
