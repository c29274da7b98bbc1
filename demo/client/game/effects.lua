-- The effect widgets as scripts drive them: a template from the bundled package
-- "effects_demo" (a toolkit panel holding a particle emitter, a multi texture, a
-- copy, a script-filled widget and a cloth, each taking "rich_tex" through the
-- template's asset hub), copied into the scene. The script lays three units of the multi
-- texture out turned 0, 45 and 90 degrees, each showing its own part of the
-- texture, points the copy at it, fills the script widget with two vertex-coloured
-- quads and plays the emitter, whose random
-- draws repeat run to run under the client's --seed; a square is added through the
-- toolkit's script members, the multi texture casts afterimages as it slides, and
-- the cloth's top edge waves.
-- Without the package there is nothing to show.
local template = require "game.template"

local M = {}

-- Two 16 x 16 quads side by side, the whole texture on each, red to yellow and
-- blue to cyan from left to right.
local function TwoQuads()
  local verts, uvs, colors = {}, {}, {}
  local corners = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } }
  local tints = { { Color.New(1, 0, 0, 1), Color.New(1, 1, 0, 1) }, { Color.New(0, 0, 1, 1), Color.New(0, 1, 1, 1) } }
  for q = 0, 1 do
    for _, c in ipairs(corners) do
      verts[#verts + 1] = Vector3.New(q * 18 + c[1] * 16 - 17, c[2] * 16 - 8, 0)
      uvs[#uvs + 1] = Vector2.New(c[1], c[2])
      colors[#colors + 1] = tints[q + 1][c[1] + 1]
    end
  end
  return verts, uvs, colors
end

function M.Start()
  local copy = template.Copy("Effects", "effects_demo")
  if copy == nil then
    ULog("demo: no effect widgets")
    return
  end
  local root = copy.transform
  local multi = root:Find("multi"):GetComponent("Orlith.NUIMultiTexture")
  multi.width = 8
  multi.height = 8
  -- Each unit its own part of the texture: the whole, the left half, the top right.
  local parts = { Rect.New(0, 0, 1, 1), Rect.New(0, 0, 0.5, 1), Rect.New(0.5, 0.5, 0.5, 0.5) }
  multi.isMulti = true
  for i = 0, 2 do
    multi:AddUnit()
    multi:SetUV(i, parts[i + 1])
    multi:SetUnitPos(i, Vector3.New(i * 14, 0, 0))
    multi:SetUnitRotate(i, i * 45)
  end
  local mirror = root:Find("copy"):GetComponent("Orlith.NUICopy")
  mirror.copy = multi
  mirror.color = Color.New(0.5, 1, 0.5, 1)
  local quads = root:Find("lua"):GetComponent("Orlith.NUILuaWidget")
  quads.OnFill = TwoQuads
  -- A particle's quad is the widget's size times the particle's: 1 x 1 gives pixels.
  local fx = root:Find("fx"):GetComponent("Orlith.NUIParticle")
  fx.width = 1
  fx.height = 1
  fx:Play(true)
  -- The cloth: the texture over a 4 x 1 grid whose top edge waves, each top point
  -- keyed up at its own frame of a one-second loop.
  local cloth = root:Find("cloth"):GetComponent("Orlith.NUICloth")
  cloth.width = 32
  cloth.height = 12
  cloth.sepX = 4
  cloth:RebuildMesh()
  cloth:CreatAnimation()
  for j = 0, 4 do
    cloth:AddKeyFrame(5 + j, 6 * j + 6, Vector3.New(j / 4, 1.3, 0))
    cloth:AddKeyFrame(5 + j, 60, Vector3.New(j / 4, 1, 0))
  end
  cloth.totalPlayTime = 1
  cloth:Play()
  -- A small square made by the toolkit's script members, and afterimages cast by the
  -- multi texture as it slides right for six frames.
  local mark = copy:AddWidget("Toolkit.TextureWidget, Toolkit", "mark")
  mark.width = 6
  mark.height = 6
  mark.transform.localPosition = Vector3.New(120, 6, 0)
  EF.wsCast(multi.gameObject, 0.05)
  coroutine.start(function()
    for _ = 1, 6 do
      coroutine.step()
      multi.transform.localPosition = multi.transform.localPosition + Vector3.New(3, 0, 0)
    end
  end)
  ULog("demo: effect widgets", multi.unitCount, tostring(mirror.copy == multi), tostring(fx.isPlaying), mark.name)
end

return M
