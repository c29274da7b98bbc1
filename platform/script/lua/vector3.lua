-- Vector3: {x, y, z} with the usual vector operations.
local sqrt, acos, min, max, abs, deg = math.sqrt, math.acos, math.min, math.max, math.abs, math.deg
local setmetatable, tostring, format = setmetatable, tostring, string.format

local statics, getters = {}, {}
local Vector3, mt
local function New(x, y, z) return setmetatable({ x = x or 0, y = y or 0, z = z or 0 }, mt) end
Vector3, mt = ValueType.Define("Vector3", ValueType.Vector3, New, statics, getters)

Vector3.New = New
function Vector3:Set(x, y, z) self.x, self.y, self.z = x or 0, y or 0, z or 0 return self end
function Vector3:Get() return self.x, self.y, self.z end
function Vector3:Clone() return New(self.x, self.y, self.z) end
function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function Vector3.Cross(a, b) return New(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function Vector3.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
function Vector3.SqrMagnitude(v) return v.x * v.x + v.y * v.y + v.z * v.z end
function Vector3.Distance(a, b) local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z return sqrt(x * x + y * y + z * z) end
function Vector3.Lerp(a, b, t)
  t = min(max(t, 0), 1)
  return New(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function Vector3.LerpUnclamped(a, b, t) return New(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end
function Vector3.Max(a, b) return New(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function Vector3.Min(a, b) return New(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function Vector3.Scale(a, b) return New(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3:SetNormalize()
  local n = Vector3.Magnitude(self)
  if n > 1e-5 then self.x, self.y, self.z = self.x / n, self.y / n, self.z / n
  else self.x, self.y, self.z = 0, 0, 0 end
  return self
end
function Vector3.Normalize(v) return Vector3.Clone(v):SetNormalize() end
function Vector3.Angle(a, b)
  local d = sqrt(Vector3.SqrMagnitude(a) * Vector3.SqrMagnitude(b))
  if d < 1e-15 then return 0 end
  return deg(acos(min(max(Vector3.Dot(a, b) / d, -1), 1)))
end
function Vector3.ClampMagnitude(v, maxLength)
  local sqr = Vector3.SqrMagnitude(v)
  if sqr > maxLength * maxLength then
    local f = maxLength / sqrt(sqr)
    return New(v.x * f, v.y * f, v.z * f)
  end
  return New(v.x, v.y, v.z)
end
function Vector3.MoveTowards(current, target, maxDelta)
  local x, y, z = target.x - current.x, target.y - current.y, target.z - current.z
  local d = sqrt(x * x + y * y + z * z)
  if d <= maxDelta or d == 0 then return New(target.x, target.y, target.z) end
  return New(current.x + x / d * maxDelta, current.y + y / d * maxDelta, current.z + z / d * maxDelta)
end
function Vector3.Project(v, normal)
  local sqr = Vector3.SqrMagnitude(normal)
  if sqr < 1e-15 then return New(0, 0, 0) end
  local f = Vector3.Dot(v, normal) / sqr
  return New(normal.x * f, normal.y * f, normal.z * f)
end
function Vector3:Add(b) self.x, self.y, self.z = self.x + b.x, self.y + b.y, self.z + b.z return self end
function Vector3:Sub(b) self.x, self.y, self.z = self.x - b.x, self.y - b.y, self.z - b.z return self end
function Vector3:Mul(d) self.x, self.y, self.z = self.x * d, self.y * d, self.z * d return self end
function Vector3:Div(d) self.x, self.y, self.z = self.x / d, self.y / d, self.z / d return self end
function Vector3.Equals(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end

getters.magnitude = Vector3.Magnitude
getters.sqrMagnitude = Vector3.SqrMagnitude
getters.normalized = Vector3.Normalize
statics.zero = function() return New(0, 0, 0) end
statics.one = function() return New(1, 1, 1) end
statics.up = function() return New(0, 1, 0) end
statics.down = function() return New(0, -1, 0) end
statics.left = function() return New(-1, 0, 0) end
statics.right = function() return New(1, 0, 0) end
statics.forward = function() return New(0, 0, 1) end
statics.back = function() return New(0, 0, -1) end

mt.__add = function(a, b) return New(a.x + b.x, a.y + b.y, a.z + b.z) end
mt.__sub = function(a, b) return New(a.x - b.x, a.y - b.y, a.z - b.z) end
mt.__mul = function(a, b)
  if type(b) == "number" then return New(a.x * b, a.y * b, a.z * b) end
  return New(b.x * a, b.y * a, b.z * a)
end
mt.__div = function(a, d) return New(a.x / d, a.y / d, a.z / d) end
mt.__unm = function(a) return New(-a.x, -a.y, -a.z) end
mt.__eq = function(a, b)
  local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z
  return x * x + y * y + z * z < 9.9999994e-11
end
mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

_G.Vector3 = Vector3
