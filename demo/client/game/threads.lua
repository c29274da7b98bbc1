-- Work off the main thread: a worker state (a Lua universe of its own on a pool
-- thread) and a pooled coroutine of this state. Both report back on the main
-- thread; `reports` counts them, so the demo can wait for both before it quits.
local M = { reports = 0 }

-- What a worker's RunOnMain runs its text through in this state.
function dostring(text, name)
  return assert(loadstring(text, name))()
end

function DemoThreadReport(what, ...)
  ULog(what, ...)
  M.reports = M.reports + 1
end

function M.Start()
  M.worker = LuaStateThread.Run([[
    local n = 0
    for i = 1, 100 do n = n + i end
    SetData(n)
    RunOnMainAsync("DemoThreadReport('demo: worker sum', " .. n .. ")")
  ]])
  M.run = ThreadManager.Run(function(a, b)
    local sum = ThreadManager.RunM(function(x, y) return x + y end, a, b)
    ThreadManager.RunM(function() DemoThreadReport("demo: pooled sum", sum, "main", tostring(ThreadManager.isMain)) end)
  end, 20, 22)
end

function M.Finished() return M.reports >= 2 end

return M
