-- Ray: {origin, direction}, the direction normalised.
local setmetatable, format = setmetatable, string.format

local statics, getters = {}, {}
local Ray, mt
local function New(origin, direction)
  return setmetatable({ origin = origin or Vector3.New(), direction = direction and Vector3.Normalize(direction) or Vector3.New() }, mt)
end
Ray, mt = ValueType.Define("Ray", ValueType.Ray, New, statics, getters)

Ray.New = New
function Ray:Get() return self.origin, self.direction end
function Ray:GetPoint(distance) return self.origin + self.direction * distance end

mt.__tostring = function(r)
  return format("Origin: %s, Dir: %s", tostring(r.origin), tostring(r.direction))
end

_G.Ray = Ray
