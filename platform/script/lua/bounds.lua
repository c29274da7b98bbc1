-- Bounds: {center, extents} (extents are half the size).
local setmetatable, format = setmetatable, string.format

local statics, getters = {}, {}
local Bounds, mt
local function New(center, size)
  center = center or Vector3.New()
  size = size or Vector3.New()
  return setmetatable({ center = center:Clone(), extents = size * 0.5 }, mt)
end
Bounds, mt = ValueType.Define("Bounds", ValueType.Bounds, New, statics, getters)

Bounds.New = New
function Bounds:Get() return self.center, self.extents * 2 end
function Bounds:GetMin() return self.center - self.extents end
function Bounds:GetMax() return self.center + self.extents end
function Bounds:SetMinMax(lo, hi)
  self.extents = (hi - lo) * 0.5
  self.center = lo + self.extents
end
function Bounds:Encapsulate(p)
  self:SetMinMax(Vector3.Min(self:GetMin(), p), Vector3.Max(self:GetMax(), p))
end
function Bounds:Expand(amount)
  if type(amount) == "number" then amount = Vector3.New(amount, amount, amount) end
  self.extents = self.extents + amount * 0.5
end
function Bounds:Contains(p)
  local lo, hi = self:GetMin(), self:GetMax()
  return p.x >= lo.x and p.x <= hi.x and p.y >= lo.y and p.y <= hi.y and p.z >= lo.z and p.z <= hi.z
end
function Bounds:Intersects(b)
  local a1, a2, b1, b2 = self:GetMin(), self:GetMax(), b:GetMin(), b:GetMax()
  return a1.x <= b2.x and a2.x >= b1.x and a1.y <= b2.y and a2.y >= b1.y and a1.z <= b2.z and a2.z >= b1.z
end

getters.size = function(b) return b.extents * 2 end
getters.min = Bounds.GetMin
getters.max = Bounds.GetMax

mt.__eq = function(a, b) return a.center == b.center and a.extents == b.extents end
mt.__tostring = function(b)
  return format("Center: %s, Extents: %s", tostring(b.center), tostring(b.extents))
end

_G.Bounds = Bounds
