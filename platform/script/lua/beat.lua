-- The per-frame beats. The native side calls Update(deltaTime, unscaledDeltaTime),
-- LateUpdate() and FixedUpdate(fixedDeltaTime) through references taken at Start;
-- scripts subscribe to the beat objects:
--   UpdateBeat:Add(func, self)   UpdateBeat:Remove(func, self)
-- Handlers run in the order they were added; one removed during a beat is not
-- called again in it, one added during a beat first runs in the next.
local xpcall, error = xpcall, error

local Beat = {}
Beat.__index = Beat

local function NewBeat(name)
  return setmetatable({ name = name, list = {}, n = 0 }, Beat)
end

function Beat:Add(func, obj)
  if type(func) ~= "function" then error(self.name .. ":Add expects a function", 2) end
  self.n = self.n + 1
  self.list[self.n] = { func = func, obj = obj }
end

function Beat:Remove(func, obj)
  local list = self.list
  for i = 1, self.n do
    local h = list[i]
    if h.func == func and h.obj == obj then
      h.removed = true
      table.remove(list, i)
      self.n = self.n - 1
      return true
    end
  end
  return false
end

function Beat:Count() return self.n end

function Beat:Clear()
  for i = 1, self.n do self.list[i].removed = true end
  self.list, self.n = {}, 0
end

-- Runs the handlers; the first error stops the beat and goes to the native caller.
function Beat:Fire(...)
  local list, n = self.list, self.n
  if n == 0 then return end
  local snapshot = { unpack(list, 1, n) }
  for i = 1, n do
    local h = snapshot[i]
    if not h.removed then
      if h.obj ~= nil then h.func(h.obj, ...) else h.func(...) end
    end
  end
end

UpdateBeat = NewBeat("UpdateBeat")
LateUpdateBeat = NewBeat("LateUpdateBeat")
FixedUpdateBeat = NewBeat("FixedUpdateBeat")

function Update(deltaTime, unscaledDeltaTime)
  UpdateBeat:Fire(deltaTime, unscaledDeltaTime)
end

function LateUpdate()
  LateUpdateBeat:Fire()
end

function FixedUpdate(fixedDeltaTime)
  FixedUpdateBeat:Fire(fixedDeltaTime)
end
