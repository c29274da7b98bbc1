-- The demo's window: the scene of the bundled package "demo_windows" (a canvas with
-- the window root, its backdrop and the message box) and the window "demo_win" of a
-- package of its own, opened by name (a title label, two buttons, a status bar).
-- Once it is open the script asks in a message box whether to close it, answers
-- through the box's own HandleClick as a click would, and the answer closes the
-- window. Without the packages there is nothing to show.
local template = require "game.template"

local M = { finished = false }

local function Frames(n)
  for _ = 1, n do coroutine.step() end
end

-- Steps frames until ready() or the frame count runs out; true when ready.
local function Until(ready, frames)
  for _ = 1, frames do
    if ready() then return true end
    coroutine.step()
  end
  return ready()
end

function M.Start()
  if template.Copy("Windows", "demo_windows") == nil then
    ULog("demo: no windows")
    M.finished = true
    return
  end
  Win.onEvent = function(win, hook, arg)
    if hook == "OnInit" then ULog("demo: window init", win.name, tostring(arg)) end
  end
  coroutine.start(function()
    Frames(1)
    Win.Open("demo_win", "hello")
    local opened = Until(function()
      local win = Win.Get("demo_win")
      return win ~= nil and win.State == 4
    end, 100)
    ULog("demo: window opened", tostring(opened), "at frame", Engine.Time.frameCount)
    Frames(40)
    MsgBox.Show("Close the demo window?", "Close|Keep", function(index, box)
      ULog("demo: box answered", index, "of", box.ButtonCount)
      if index == 0 then Win.Close("demo_win") end
    end, false)
    Frames(40)
    MsgBox.Instance:HandleClick(0)
    local closed = Until(function() return Win.Get("demo_win") == nil end, 100)
    ULog("demo: window closed", tostring(closed), "at frame", Engine.Time.frameCount)
    Win.onEvent = nil
    Frames(30)  -- the frames after show the scene without the window
    M.finished = true
  end)
end

return M
