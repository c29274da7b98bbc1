-- Rect: the game's rectangle value (x, y, width, height), value type 13 of the
-- binding layer. The host needs Rect.New and Rect.Get before "entry" runs, so it
-- loads this module itself when the state starts.
local setmetatable, format = setmetatable, string.format

Rect = {}
local mt = { __index = Rect, __name = "Rect" }

function Rect.New(x, y, width, height)
  return setmetatable({ x = x or 0, y = y or 0, width = width or 0, height = height or 0 }, mt)
end

function Rect.Get(r) return r.x, r.y, r.width, r.height end

function Rect:xMax() return self.x + self.width end
function Rect:yMax() return self.y + self.height end

function Rect:Contains(px, py)
  return px >= self.x and px < self:xMax() and py >= self.y and py < self:yMax()
end

mt.__eq = function(a, b)
  return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height
end
mt.__tostring = function(r)
  return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height)
end

ValueType.Register(mt, ValueType.Rect)
return Rect
