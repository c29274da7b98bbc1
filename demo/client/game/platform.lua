-- The platform SDK: the scripts hand the bridge their extension table, switch it on
-- and initialise it. On a desktop the native side has no SDK and answers the init
-- with a failure, which the handler passes on, so the status ends -1.
local platform = {}

local ext = {}

function ext:OnEnabledChange(on)
  ULog("demo: sdk enabled", tostring(on))
end

-- The answer decides the status: "0" means initialised.
function ext:OnSdkInit(ret)
  ULog("demo: sdk init answer", tostring(ret))
  return ret
end

function ext:OnSdkLogin(ret)
  -- Login answers carry tokens: never log them.
  ULog("demo: sdk login answer of", #tostring(ret), "chars")
end

function platform.Start()
  SDK.SetExt(ext)
  SDK.isEnabled = true
  SDK.SdkInit("{}")
  coroutine.start(function()
    coroutine.wait(0.05)
    ULog("demo: sdk status", SDK.status)
  end)
end

return platform
