-- The carousels, toolkit widgets on one panel: six coloured squares on a ring
-- (a rotation view whose depths keep the nearest square on top and whose scale
-- grows toward the front), and four white squares on a drag rotation view, which
-- darkens them toward the back and sets the back ones lower. A few frames later the
-- ring turns by one item and the drag view by 45 degrees.
local M = {}

local function Square(parent, name, size, color)
  local go = Engine.GameObject.Create(name)
  go.transform:SetParent(parent, false)
  local widget = go:AddComponent("Toolkit.TextureWidget")
  widget.width = size
  widget.height = size
  widget.color = color
end

function M.Start()
  local root = Engine.GameObject.Create("Carousels")
  root:AddComponent("Toolkit.Panel")

  local ring = Engine.GameObject.Create("ring")
  ring.transform:SetParent(root.transform, false)
  ring.transform.localPosition = Vector3.New(32, 32, 0)
  local colors = { Color.New(1, 0, 0, 1), Color.New(1, 1, 0, 1), Color.New(0, 1, 0, 1),
                   Color.New(0, 1, 1, 1), Color.New(0, 0, 1, 1), Color.New(1, 0, 1, 1) }
  for i, color in ipairs(colors) do Square(ring.transform, "item" .. i, 14, color) end
  local view = ring:AddComponent("Orlith.NUIRotationView")
  -- Tilted toward the viewer, so the ring shows as an ellipse with its front below.
  view.axis = Vector3.New(0, 1, -0.6)
  view.radius = 20
  view.scaleFactor = 1
  view.depthSpace = 1

  -- The drag view's perspective scale measures depth from its parent.
  local holder = Engine.GameObject.Create("dragHolder")
  holder.transform:SetParent(root.transform, false)
  holder.transform.localPosition = Vector3.New(96, 32, 0)
  local drag = Engine.GameObject.Create("drag")
  drag.transform:SetParent(holder.transform, false)
  for _, name in ipairs({ "a", "b", "c", "d" }) do Square(drag.transform, name, 16, Color.New(1, 1, 1, 1)) end
  local dragView = drag:AddComponent("Orlith.DragRotationView")
  dragView.posOffset = 12
  dragView.Radius = 20
  dragView.FocalLength = 60
  dragView:CheckChilds()
  ULog("demo: carousels", ring.transform.childCount, drag.transform.childCount)

  coroutine.start(function()
    for _ = 1, 4 do coroutine.step() end
    view:AlignItem(1, true)
    dragView.Angle = 45
    ULog("demo: carousels turned", view.alignItemIndex, dragView.Angle)
  end)
end

return M
