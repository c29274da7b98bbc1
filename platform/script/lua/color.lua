-- Color: {r, g, b, a}, components 0..1.
local min, max = math.min, math.max
local setmetatable, format = setmetatable, string.format

local statics, getters = {}, {}
local Color, mt
local function New(r, g, b, a) return setmetatable({ r = r or 0, g = g or 0, b = b or 0, a = a or 1 }, mt) end
Color, mt = ValueType.Define("Color", ValueType.Color, New, statics, getters)

Color.New = New
function Color:Set(r, g, b, a) self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1 return self end
function Color:Get() return self.r, self.g, self.b, self.a end
function Color:Clone() return New(self.r, self.g, self.b, self.a) end
function Color.Lerp(a, b, t)
  t = min(max(t, 0), 1)
  return New(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
end
function Color.Equals(a, b) return a.r == b.r and a.g == b.g and a.b == b.b and a.a == b.a end

getters.grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end
statics.red = function() return New(1, 0, 0, 1) end
statics.green = function() return New(0, 1, 0, 1) end
statics.blue = function() return New(0, 0, 1, 1) end
statics.white = function() return New(1, 1, 1, 1) end
statics.black = function() return New(0, 0, 0, 1) end
statics.yellow = function() return New(1, 0.92156863, 0.015686275, 1) end
statics.cyan = function() return New(0, 1, 1, 1) end
statics.magenta = function() return New(1, 0, 1, 1) end
statics.gray = function() return New(0.5, 0.5, 0.5, 1) end
statics.clear = function() return New(0, 0, 0, 0) end

mt.__add = function(a, b) return New(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a) end
mt.__sub = function(a, b) return New(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a) end
mt.__mul = function(a, b)
  if type(b) == "number" then return New(a.r * b, a.g * b, a.b * b, a.a * b) end
  if type(a) == "number" then return New(b.r * a, b.g * a, b.b * a, b.a * a) end
  return New(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a)
end
mt.__div = function(a, d) return New(a.r / d, a.g / d, a.b / d, a.a / d) end
mt.__eq = function(a, b) return Color.Equals(a, b) end
mt.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

_G.Color = Color
