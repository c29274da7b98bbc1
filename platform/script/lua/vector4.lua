-- Vector4: {x, y, z, w}.
local sqrt, min, max = math.sqrt, math.min, math.max
local setmetatable, format = setmetatable, string.format

local statics, getters = {}, {}
local Vector4, mt
local function New(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 0 }, mt) end
Vector4, mt = ValueType.Define("Vector4", ValueType.Vector4, New, statics, getters)

Vector4.New = New
function Vector4:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0 return self end
function Vector4:Get() return self.x, self.y, self.z, self.w end
function Vector4:Clone() return New(self.x, self.y, self.z, self.w) end
function Vector4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Vector4.Magnitude(v) return sqrt(Vector4.Dot(v, v)) end
function Vector4.SqrMagnitude(v) return Vector4.Dot(v, v) end
function Vector4.Lerp(a, b, t)
  t = min(max(t, 0), 1)
  return New(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
end
function Vector4.Scale(a, b) return New(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w) end

getters.magnitude = Vector4.Magnitude
getters.sqrMagnitude = Vector4.SqrMagnitude
statics.zero = function() return New(0, 0, 0, 0) end
statics.one = function() return New(1, 1, 1, 1) end

mt.__add = function(a, b) return New(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
mt.__sub = function(a, b) return New(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
mt.__mul = function(a, d) return New(a.x * d, a.y * d, a.z * d, a.w * d) end
mt.__div = function(a, d) return New(a.x / d, a.y / d, a.z / d, a.w / d) end
mt.__unm = function(a) return New(-a.x, -a.y, -a.z, -a.w) end
mt.__eq = function(a, b) local d = a - b return Vector4.Dot(d, d) < 9.9999994e-11 end
mt.__tostring = function(v) return format("(%.1f, %.1f, %.1f, %.1f)", v.x, v.y, v.z, v.w) end

_G.Vector4 = Vector4
