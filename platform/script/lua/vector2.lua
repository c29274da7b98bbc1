-- Vector2: {x, y}.
local sqrt, min, max = math.sqrt, math.min, math.max
local setmetatable, format = setmetatable, string.format

local statics, getters = {}, {}
local Vector2, mt
local function New(x, y) return setmetatable({ x = x or 0, y = y or 0 }, mt) end
Vector2, mt = ValueType.Define("Vector2", ValueType.Vector2, New, statics, getters)

Vector2.New = New
function Vector2:Set(x, y) self.x, self.y = x or 0, y or 0 return self end
function Vector2:Get() return self.x, self.y end
function Vector2:Clone() return New(self.x, self.y) end
function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
function Vector2.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y) end
function Vector2.SqrMagnitude(v) return v.x * v.x + v.y * v.y end
function Vector2.Distance(a, b) local x, y = a.x - b.x, a.y - b.y return sqrt(x * x + y * y) end
function Vector2.Lerp(a, b, t) t = min(max(t, 0), 1) return New(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function Vector2.Max(a, b) return New(max(a.x, b.x), max(a.y, b.y)) end
function Vector2.Min(a, b) return New(min(a.x, b.x), min(a.y, b.y)) end
function Vector2.Scale(a, b) return New(a.x * b.x, a.y * b.y) end
function Vector2.Normalize(v)
  local n = sqrt(v.x * v.x + v.y * v.y)
  if n > 1e-5 then return New(v.x / n, v.y / n) end
  return New(0, 0)
end
function Vector2.Equals(a, b) return a.x == b.x and a.y == b.y end

getters.magnitude = Vector2.Magnitude
getters.sqrMagnitude = Vector2.SqrMagnitude
getters.normalized = Vector2.Normalize
statics.zero = function() return New(0, 0) end
statics.one = function() return New(1, 1) end
statics.up = function() return New(0, 1) end
statics.down = function() return New(0, -1) end
statics.left = function() return New(-1, 0) end
statics.right = function() return New(1, 0) end

mt.__add = function(a, b) return New(a.x + b.x, a.y + b.y) end
mt.__sub = function(a, b) return New(a.x - b.x, a.y - b.y) end
mt.__mul = function(a, b)
  if type(b) == "number" then return New(a.x * b, a.y * b) end
  return New(b.x * a, b.y * a)
end
mt.__div = function(a, d) return New(a.x / d, a.y / d) end
mt.__unm = function(a) return New(-a.x, -a.y) end
mt.__eq = function(a, b) local x, y = a.x - b.x, a.y - b.y return x * x + y * y < 9.9999994e-11 end
mt.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

_G.Vector2 = Vector2
