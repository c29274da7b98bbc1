-- Shared helper of the value-type modules: a class table whose missing keys are
-- computed statics, and an instance metatable whose missing keys are computed
-- properties. Registered with the native side by code (ValueType.Register).
local rawget, setmetatable = rawget, setmetatable

local function Define(name, code, new, statics, getters)
  local class = {}
  local mt = { __name = name }
  mt.__index = function(t, k)
    local v = rawget(class, k)
    if v ~= nil then return v end
    local g = getters[k]
    if g ~= nil then return g(t) end
    return nil
  end
  setmetatable(class, {
    __index = function(t, k)
      local g = statics[k]
      if g ~= nil then return g() end
      return nil
    end,
    __call = function(t, ...) return new(...) end,
  })
  ValueType.Register(mt, code)
  return class, mt
end

return Define
