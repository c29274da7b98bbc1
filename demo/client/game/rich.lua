-- The rich graphics: a template from the bundled package "rich_demo" (a packed,
-- a grey and an additive image of "rich_tex", a sliced image of "rich_frame", and
-- a trail), copied into the scene;
-- the trail is walked across the bottom over a few frames. Without the package
-- (no built-in folder) there is nothing to show.
local template = require "game.template"

local M = {}

function M.Start()
  local copy = template.Copy("Rich", "rich_demo")
  if copy == nil then
    ULog("demo: no rich graphics")
    return
  end
  local trail = copy.transform:Find("trail")
  ULog("demo: rich graphics", copy.transform.childCount)
  coroutine.start(function()
    for step = 1, 12 do
      coroutine.step()
      trail.localPosition = Vector3.New(-28 + step * 4, -28 + (step % 2) * 2, 0)
    end
  end)
end

return M
