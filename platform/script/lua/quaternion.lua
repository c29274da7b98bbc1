-- Quaternion: {x, y, z, w}; Euler angles in degrees, composed as y * x * z like
-- the engine's.
local sin, cos, sqrt, acos, asin, atan2, min, max, abs, rad, deg =
    math.sin, math.cos, math.sqrt, math.acos, math.asin, math.atan2, math.min, math.max, math.abs, math.rad, math.deg
local setmetatable, format = setmetatable, string.format

local statics, getters = {}, {}
local Quaternion, mt
local function New(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 1 }, mt) end
Quaternion, mt = ValueType.Define("Quaternion", ValueType.Quaternion, New, statics, getters)

Quaternion.New = New
function Quaternion:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1 return self end
function Quaternion:Get() return self.x, self.y, self.z, self.w end
function Quaternion:Clone() return New(self.x, self.y, self.z, self.w) end
function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Quaternion.Euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  local hx, hy, hz = rad(x) * 0.5, rad(y) * 0.5, rad(z) * 0.5
  local sx, cx, sy, cy, sz, cz = sin(hx), cos(hx), sin(hy), cos(hy), sin(hz), cos(hz)
  return New(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz,
             cy * cx * sz - sy * sx * cz, cy * cx * cz + sy * sx * sz)
end
function Quaternion.AngleAxis(angle, axis)
  local n = Vector3.Normalize(axis)
  local h = rad(angle) * 0.5
  local s = sin(h)
  return New(n.x * s, n.y * s, n.z * s, cos(h))
end
function Quaternion.Inverse(q) return New(-q.x, -q.y, -q.z, q.w) end
function Quaternion.Normalize(q)
  local n = sqrt(Quaternion.Dot(q, q))
  if n < 1e-5 then return New(0, 0, 0, 1) end
  return New(q.x / n, q.y / n, q.z / n, q.w / n)
end
function Quaternion.Angle(a, b)
  local d = min(abs(Quaternion.Dot(a, b)), 1)
  if d > 1 - 1e-6 then return 0 end
  return deg(acos(d) * 2)
end
function Quaternion.Slerp(a, b, t)
  t = min(max(t, 0), 1)
  local d = Quaternion.Dot(a, b)
  local bx, by, bz, bw = b.x, b.y, b.z, b.w
  if d < 0 then d, bx, by, bz, bw = -d, -bx, -by, -bz, -bw end
  local ka, kb
  if d > 0.9995 then ka, kb = 1 - t, t
  else
    local th = acos(d)
    local s = sin(th)
    ka, kb = sin((1 - t) * th) / s, sin(t * th) / s
  end
  return Quaternion.Normalize(New(a.x * ka + bx * kb, a.y * ka + by * kb, a.z * ka + bz * kb, a.w * ka + bw * kb))
end
function Quaternion.Lerp(a, b, t) return Quaternion.Slerp(a, b, t) end
-- Euler angles in degrees, each in [0, 360).
function Quaternion.ToEulerAngles(q)
  local x, y, z, w = q.x, q.y, q.z, q.w
  local sinx = 2 * (w * x - y * z)
  local ex, ey, ez
  if abs(sinx) >= 0.99999 then
    ex = (sinx > 0 and 90 or -90)
    ey = deg(atan2(2 * (w * y - z * x), 1 - 2 * (y * y + x * x)))
    ez = 0
  else
    ex = deg(asin(sinx))
    ey = deg(atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y)))
    ez = deg(atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z)))
  end
  local function wrap(a) a = a % 360 if a < 0 then a = a + 360 end return a end
  return Vector3.New(wrap(ex), wrap(ey), wrap(ez))
end
function Quaternion.MulVec3(q, v)
  local x2, y2, z2 = q.x * 2, q.y * 2, q.z * 2
  local xx, yy, zz = q.x * x2, q.y * y2, q.z * z2
  local xy, xz, yz = q.x * y2, q.x * z2, q.y * z2
  local wx, wy, wz = q.w * x2, q.w * y2, q.w * z2
  return Vector3.New((1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                     (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
                     (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z)
end

getters.eulerAngles = Quaternion.ToEulerAngles
getters.normalized = Quaternion.Normalize
statics.identity = function() return New(0, 0, 0, 1) end

mt.__mul = function(a, b)
  if getmetatable(b) == mt then
    return New(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
               a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
               a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
               a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
  end
  return Quaternion.MulVec3(a, b)
end
mt.__eq = function(a, b) return Quaternion.Dot(a, b) > 0.999999 end
mt.__tostring = function(q) return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end

_G.Quaternion = Quaternion
