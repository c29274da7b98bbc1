-- A wrap view of 10,000 rows on a clipping toolkit panel: a pool of eight row objects,
-- each filled from Lua with the colour of the data row it shows (seven colours in
-- turn), and filled again for other rows as the list scrolls. The script jumps
-- half-way down with the scroll rect's ScrollNormalized, then lets the list glide on
-- from a written velocity, and logs which pool object shows the first row in view.
local M = {}

local kRows = 10000
local kRowHeight = 12
local kHues = { Color.New(1, 0, 0, 1), Color.New(1, 0.5, 0, 1), Color.New(1, 1, 0, 1), Color.New(0, 1, 0, 1),
                Color.New(0, 1, 1, 1), Color.New(0, 0, 1, 1), Color.New(1, 0, 1, 1) }

-- The row template: inactive, so it joins no panel; the view activates its copies.
local function RowTemplate()
  local row = Engine.GameObject.Create("row")
  row:SetActive(false)
  row:AddComponent("Toolkit.TextureWidget")
  return row
end

-- Fills a row object for data row `index`. A copy keeps only the template's fields,
-- so the size is given here with the colour.
local function FillRow(_, item, index)
  local widget = item:GetComponent("Toolkit.TextureWidget")
  widget.width = 44
  widget.height = kRowHeight - 2
  widget.color = kHues[index % #kHues + 1]
  return true
end

function M.Start()
  local root = Engine.GameObject.Create("Rows")
  local panel = root:AddComponent("Toolkit.Panel")
  panel.clipping = 1
  panel.baseClipRegion = Vector4.New(160, 32, 48, 60)  -- five rows high, right of the carousels
  local content = Engine.GameObject.Create("content")
  content.transform:SetParent(root.transform, false)
  local scroll = root:AddComponent("NUIScrollRect")
  scroll.horizontal = false
  scroll.Content = content:AddComponent("Toolkit.Widget")

  local rows = root:AddComponent("NUIWrapGrid")
  rows.cellWidth = 48
  rows.cellHeight = kRowHeight
  rows.gridCountPerLine = 1
  rows.initItemPerFrame = -1
  rows.itemPrefab = RowTemplate()
  local owner = root:AddComponent("LuaCmp")
  owner.luaTable = { OnWrapGridInitItem = FillRow }
  local holder = root:AddComponent("LuaWrapViewHolder")
  holder.luaCmp = owner
  rows.holder = holder
  rows.realCount = kRows

  local function Shown()
    local first = math.floor((scroll.ContentRect:yMax() - scroll.ViewRect:yMax()) / kRowHeight)
    return string.format("row %d in item %s", first, rows:GetItem(first).name)
  end
  local function Frames(n) for _ = 1, n do coroutine.step() end end
  coroutine.start(function()
    Frames(3)
    local filled = Shown()
    scroll:ScrollNormalized(0 / 0, 0.5, 0)
    Frames(3)
    local jumped = Shown()
    scroll.velocity = Vector2.New(0, 300)
    Frames(10)
    ULog(string.format("demo: %d rows in a pool of %d: %s, after the jump %s, after the glide %s", rows.realCount,
      rows.itemCount, filled, jumped, Shown()))
  end)
end

return M
