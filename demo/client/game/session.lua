-- The demo's game-server session. The start-up scene carries a LuaServer on the
-- scene object "LuaServer"; this binds a session table to it, logs in to the
-- devserver that DEMO_SERVER names (host:port), sends a request, a function call and
-- a request the server answers with a push, and logs out once all three are back.
local M = { finished = false }

local function Finish(text)
  ULog("demo: session", text)
  M.finished = true
end

function M.Start()
  local address = os and os.getenv and os.getenv("DEMO_SERVER")
  if not address then
    M.finished = true
    return
  end
  local host, port = address:match("^(.-):(%d+)$")
  local server = Engine.GameObject.Find("LuaServer"):GetComponent("LuaServer")
  M.server = server
  local waiting = 0
  local session = { serial = 0, callbacks = {} }

  local function Done()
    waiting = waiting - 1
    if waiting > 0 then return end
    server:Logout()
    server:Stop(true)
    server.luaTable = nil
    Finish("logged out, status " .. server.status)
  end

  function session:GetLoginData()
    return LuaServer.Table2So({ uid = "demo", token = "not-logged", ver = server.ver })
  end
  function session:OnLogin(dat)
    ULog("demo: session logged in", LuaServer.So2Json(dat))
    waiting = 3
    server:Send("echo", { hello = "world", n = 3 }, function(ret, dat, obj)
      ULog("demo: session echo", ret, LuaServer.So2Json(obj))
      Done()
    end)
    server:SendCom("buy", "12,3", function(ret, dat)
      ULog("demo: session bought", ret, dat)
      Done()
    end)
    server:Send("notify", {})
  end
  function session:OnError(code, msg) Finish("error " .. code .. " " .. msg) end
  function session:OnDisconnect(reason) Finish("disconnected: " .. reason) end
  function session:OnTaskAdd(cmd, func, callback)
    self.serial = self.serial + 1
    self.callbacks[self.serial] = callback
    return self.serial
  end
  function session:OnGameEvent(tsn, ret, cmd, dat, obj)
    local callback = self.callbacks[tsn]
    if callback then
      self.callbacks[tsn] = nil
      callback(ret, dat, obj)
    elseif cmd == "notice" then
      ULog("demo: session pushed", LuaServer.So2Json(obj))
      Done()
    end
  end
  function session:OnTaskStart(tsn) end
  function session:OnClearTask() self.callbacks = {} end
  function session:Dispose() ULog("demo: session table released") end

  server.luaTable = session
  server.debugTag = "[demo]"
  server:Configure(host, tonumber(port), "game")
  server:Startup()
  ULog("demo: session connecting to", address)
end

return M
