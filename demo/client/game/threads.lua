-- Work off the main thread: a worker state (a Lua universe of its own on a pool
-- thread) and a pooled coroutine of this state, which holds this universe while it
-- runs and touches no engine object. Finished() tells the demo both are done.
local M = { reported = false }

-- What a worker's RunOnMain runs its text through in this state.
function dostring(text, name)
  return assert(loadstring(text, name))()
end

function DemoWorkerReport(n)
  ULog("demo: worker sum", n)
  M.reported = true
end

function M.Start()
  M.worker = LuaStateThread.Run([[
    local n = 0
    for i = 1, 100 do n = n + i end
    SetData(n)
    RunOnMainAsync("DemoWorkerReport(" .. n .. ")")
  ]])
  M.run = ThreadManager.Run(function(a, b)
    M.sum, M.onMain = a + b, ThreadManager.isMain
  end, 20, 22)
end

function M.Finished()
  if M.run.isDone and not M.logged then
    M.logged = true
    ULog("demo: pooled sum", M.sum, "main", tostring(M.onMain))
  end
  return M.reported and M.logged
end

return M
