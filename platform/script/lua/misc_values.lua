-- Touch, LayerMask and RaycastHit: plain records scripts receive and build.
local setmetatable = setmetatable

local Touch, touchMeta
local function NewTouch(fingerId, position, rawPosition, deltaPosition, deltaTime, tapCount, phase)
  return setmetatable({
    fingerId = fingerId or 0, position = position or Vector2.New(), rawPosition = rawPosition or Vector2.New(),
    deltaPosition = deltaPosition or Vector2.New(), deltaTime = deltaTime or 0, tapCount = tapCount or 0,
    phase = phase or 0,
  }, touchMeta)
end
Touch, touchMeta = ValueType.Define("Touch", ValueType.Touch, NewTouch, {}, {})
Touch.New = NewTouch

local LayerMask, maskMeta
local function NewMask(value) return setmetatable({ value = value or 0 }, maskMeta) end
LayerMask, maskMeta = ValueType.Define("LayerMask", ValueType.LayerMask, NewMask, {}, {})
LayerMask.New = NewMask
function LayerMask:Get() return self.value end
maskMeta.__eq = function(a, b) return a.value == b.value end

local RaycastHit, hitMeta
local function NewHit(collider, distance, normal, point, rigidbody, transform)
  return setmetatable({
    collider = collider, distance = distance or 0, normal = normal or Vector3.New(),
    point = point or Vector3.New(), rigidbody = rigidbody, transform = transform,
  }, hitMeta)
end
RaycastHit, hitMeta = ValueType.Define("RaycastHit", ValueType.RaycastHit, NewHit, {}, {})
RaycastHit.New = NewHit

_G.Touch = Touch
_G.LayerMask = LayerMask
_G.RaycastHit = RaycastHit
