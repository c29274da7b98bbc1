-- A template from a bundled package, loaded at once and copied under a new object
-- of its own. Gives nil when the package is not there (no built-in folder).
local M = {}

function M.Copy(hostName, package)
  local host = Engine.GameObject.Create(hostName)
  local loader = host:AddComponent("SingleAssetLoader")
  loader.async = false
  loader:Load(package)
  local template = loader:GetAsset("Engine.GameObject")
  if template == nil then return nil end
  return host:AddChild(template, package)
end

return M
