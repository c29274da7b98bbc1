-- Index chains of bound classes, run when a state opens its libraries.
-- Each class has a class table (methods, constants, statics), getter and setter
-- tables for instance properties, and the same pair for static properties. The
-- closures below walk them, then the base class, which may be linked later.
local rawget, rawset, error, tostring, type = rawget, rawset, error, tostring, type
local setmetatable, getmetatable = setmetatable, getmetatable
local M = {}

function M.MakeClass(class, getters, setters, sgetters, ssetters, name)
  local baseIndex, baseSetter, baseStaticIndex, baseStaticSetter
  -- The indexer ("this"): obj[key] for a key that is not a string, and for a
  -- string that names no member along the chain.
  local indexGet, indexSet

  local function index(self, key)
    if indexGet ~= nil and type(key) ~= "string" then return indexGet(self, key) end
    local v = rawget(class, key)
    if v ~= nil then return v end
    local g = getters[key]
    if g ~= nil then return g(self) end
    if baseIndex ~= nil then
      v = baseIndex(self, key)
      if v ~= nil or indexGet == nil then return v end
    end
    if indexGet ~= nil then return indexGet(self, key) end
    return nil
  end

  -- The setter for key along the chain: a function, false for a read-only
  -- property, nil when no class has the name.
  local function setter(key)
    local s = setters[key]
    if s ~= nil then return s end
    if getters[key] ~= nil then return false end
    if baseSetter ~= nil then return baseSetter(key) end
    return nil
  end

  local function newindex(self, key, value)
    if indexSet ~= nil and type(key) ~= "string" then indexSet(self, key, value) return end
    local s = setter(key)
    if s then s(self, value) return end
    if s == nil and indexSet ~= nil then indexSet(self, key, value) return end
    if s == false then error("property '" .. name .. "." .. tostring(key) .. "' is read-only", 2) end
    error("field or property '" .. tostring(key) .. "' does not exist in " .. name, 2)
  end

  local function staticIndex(t, key)
    local v = rawget(class, key)
    if v ~= nil then return v end
    local g = sgetters[key]
    if g ~= nil then return g() end
    if baseStaticIndex ~= nil then return baseStaticIndex(t, key) end
    return nil
  end

  local function staticSetter(key)
    local s = ssetters[key]
    if s ~= nil then return s end
    if sgetters[key] ~= nil then return false end
    if baseStaticSetter ~= nil then return baseStaticSetter(key) end
    return nil
  end

  -- Scripts may add their own fields to a class table; properties stay guarded.
  local function staticNewIndex(t, key, value)
    local s = staticSetter(key)
    if s then s(value) return end
    if s == false then error("property '" .. name .. "." .. tostring(key) .. "' is read-only", 2) end
    rawset(t, key, value)
  end

  local function link(base)
    baseIndex, baseSetter = base.index, base.setter
    baseStaticIndex, baseStaticSetter = base.staticIndex, base.staticSetter
  end

  local function setIndexer(get, set)
    indexGet, indexSet = get, set
  end

  return {
    index = index,
    setIndexer = setIndexer,
    newindex = newindex,
    setter = setter,
    staticIndex = staticIndex,
    staticNewIndex = staticNewIndex,
    staticSetter = staticSetter,
    link = link,
  }
end

-- Events: reading gives a token; "obj.ev = obj.ev + f" adds, "- f" removes, and a
-- plain assignment is refused with the message the framework quotes.
local opMeta = {}
local eventMeta = {}
eventMeta.__add = function(ev, f) return setmetatable({ add = true, f = f }, opMeta) end
eventMeta.__sub = function(ev, f) return setmetatable({ add = false, f = f }, opMeta) end
local eventToken = setmetatable({}, eventMeta)

function M.MakeEvent(add, remove, className, eventName, static)
  local message = "The event '" .. className .. "." .. eventName ..
      "' can only appear on the left hand side of += or -= when used outside of the type '" ..
      className .. "'"
  -- Levels: set <- the setter (static: <- its wrapper) <- __newindex <- the script.
  local level = static and 4 or 3
  local function set(self, value)
    if getmetatable(value) ~= opMeta then error(message, level) end
    if value.add then add(self, value.f) else remove(self, value.f) end
  end
  if static then
    return function() return eventToken end, function(value) set(nil, value) end
  end
  return function(self) return eventToken end, set
end

return M
